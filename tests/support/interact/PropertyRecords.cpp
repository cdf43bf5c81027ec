// Test-only writer of property-list payloads.
#include "support/interact/PropertyRecords.h"

#include <bit>

namespace tvxtest {

// Encodes property lists: a StoredValue carries the data, a PropertyRecord wraps it in sub-records
// with its names, handle or reference, and a PropertyList puts that under a tag derived from the
// property kind. The kind in the list tag and the kind stored with the value come from separate
// arguments and are not compared, so the caller must keep them in step.
int32_t StoredValue::kind() const {
    // The case numbers follow the order of the variant's alternatives, so reordering those means
    // changing this switch as well. A Raw value reports whatever kind it was given.
    switch (v.index()) {
        case 0: return kStoredString;
        case 1: return kStoredInteger;
        case 2: return kStoredBool;
        case 3: return kStoredFloat;
        case 4: return kStoredVector;
        case 5: return kStoredQuaternion;
        case 6: return kStoredMatrix;
        default: return std::get<Raw>(v).kind;
    }
}

namespace {

void write_value(ByteWriter& w, const StoredValue& sv) {
    w.i32(sv.kind());
    std::visit(
        [&w](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // The branches go by C++ type. What falls through to the last one is a run of floats,
            // written one by one without a count, so just the kind word before them tells how many
            // follow.
            if constexpr (std::is_same_v<T, std::string>)
                w.str(x);
            else if constexpr (std::is_same_v<T, int32_t>)
                w.i32(x);
            else if constexpr (std::is_same_v<T, uint8_t>)
                w.u8(x);
            else if constexpr (std::is_same_v<T, float>)
                w.f32(x);
            else if constexpr (std::is_same_v<T, StoredValue::Raw>)
                w.raw(x.bytes);
            else
                for (float f : x) w.f32(f);
        },
        sv.v);
}

}  // namespace

uint32_t property_list_tag(int32_t kind) {
    // The kind is a single-bit flag and its bit position picks the tag: 1 gives bit 0 and "7400",
    // 4 gives bit 2 and "7402". With several bits set, the lowest one decides.
    const int bit = std::countr_zero(uint32_t(kind));
    return tag("7400") + (uint32_t(bit) << 24);  // the fourth character counts up from '0'
}

PropertyRecord& PropertyRecord::value(std::optional<std::string_view> name, const StoredValue& v, uint8_t flags,
                                      std::optional<std::string_view> full_name, std::optional<int32_t> size) {
    w_.sized(tag("7499"), size, [&] {
        // The flags and both names come before the kind word and the value, all inside the sized
        // record.
        w_.u8(flags).str(name).str(full_name);
        write_value(w_, v);
    });
    return *this;
}

PropertyRecord& PropertyRecord::handle(uint32_t h, std::optional<int32_t> size) {
    w_.sized(tag("7498"), size, [&] { w_.u32(h); });
    return *this;
}

PropertyRecord& PropertyRecord::reference(int32_t kind, std::string_view name, std::string_view referenced,
                                          int16_t element, std::optional<int32_t> size) {
    w_.sized(tag("7497"), size, [&] { w_.i32(kind).str(name).str(referenced).i16(element); });
    return *this;
}

PropertyRecord& PropertyRecord::end() {
    w_.tag("END ");
    return *this;
}

PropertyRecord& PropertyRecord::record(uint32_t t, std::span<const uint8_t> body, std::optional<int32_t> size) {
    w_.sized(t, size, [&] { w_.raw(body); });
    return *this;
}

PropertyRecord& PropertyRecord::raw(std::span<const uint8_t> bytes) {
    w_.raw(bytes);
    return *this;
}

PropertyList& PropertyList::property(int32_t kind, const PropertyRecord& p, std::optional<int32_t> size) {
    return record(property_list_tag(kind), p.bytes(), size);
}

PropertyList& PropertyList::record(uint32_t t, std::span<const uint8_t> body, std::optional<int32_t> size) {
    w_.sized(t, size, [&] { w_.raw(body); });
    return *this;
}

PropertyList& PropertyList::end() {
    w_.tag("END ");
    return *this;
}

PropertyList& PropertyList::raw(std::span<const uint8_t> bytes) {
    w_.raw(bytes);
    return *this;
}

Bytes simple_property_list(int32_t kind, std::string_view name, const StoredValue& v, uint32_t handle,
                           std::string_view version) {
    PropertyRecord p(version);
    p.value(name, v);
    // Zero stands for no handle here, and the "7498" record is then left out altogether. To write
    // a stored handle of zero, build the record with PropertyRecord::handle directly.
    if (handle != 0) p.handle(handle);
    p.end();
    PropertyList list(version);
    list.property(kind, p).end();
    return list.bytes();
}

}  // namespace tvxtest
