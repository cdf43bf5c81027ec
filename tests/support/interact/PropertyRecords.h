// Test-only writer of property-list payloads: the list records "7400"-"7406" with their nested
// property records "7499", "7498", "7497" and "END ", in either string form, with raw overrides
// for broken records. The readers of events, sounds, resources and nodes find these payloads
// inside their own records. It never calls product code.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tvxtest {

// Kind codes as stored.
enum StoredKind : int32_t {
    kStoredString = 1,
    kStoredInteger = 2,
    kStoredBool = 4,
    kStoredFloat = 8,
    kStoredVector = 16,
    kStoredQuaternion = 32,
    kStoredMatrix = 64,
};

// The value field of a value record and the kind code written before it. `Raw` writes any kind
// code followed by any bytes (a bad kind, a short value).
struct StoredValue {
    struct Raw {
        int32_t kind;
        Bytes bytes;
    };
    std::variant<std::string, int32_t, uint8_t, float, std::array<float, 3>, std::array<float, 4>,
                 std::array<float, 16>, Raw>
        v;

    static StoredValue text(std::string_view s) { return {std::string(s)}; }
    static StoredValue integer(int32_t i) { return {i}; }
    // Any byte: non-zero is true.
    static StoredValue boolean(uint8_t b) { return {b}; }
    static StoredValue real(float f) { return {f}; }
    static StoredValue vector(float x, float y, float z) { return {std::array<float, 3>{x, y, z}}; }
    static StoredValue quaternion(float x, float y, float z, float w) { return {std::array<float, 4>{x, y, z, w}}; }
    static StoredValue matrix(const std::array<float, 16>& m) { return {m}; }
    static StoredValue raw(int32_t kind, Bytes bytes) { return {Raw{kind, std::move(bytes)}}; }

    int32_t kind() const;
};

// The sub-records of one property (the contents of its list record). Strings are NUL-terminated
// for version "0100" and length-prefixed otherwise; a string given as nullopt or "" is the empty
// form.
class PropertyRecord {
public:
    explicit PropertyRecord(std::string_view version = "0300") : w_(version) {}

    // "7499": flags, name, full name, value kind and value. `size` overrides the record's size word.
    PropertyRecord& value(std::optional<std::string_view> name, const StoredValue& v, uint8_t flags = 14,
                          std::optional<std::string_view> full_name = std::nullopt,
                          std::optional<int32_t> size = std::nullopt);
    // "7498".
    PropertyRecord& handle(uint32_t h, std::optional<int32_t> size = std::nullopt);
    // "7497": kind, name, reference name, element.
    PropertyRecord& reference(int32_t kind, std::string_view name, std::string_view referenced, int16_t element,
                              std::optional<int32_t> size = std::nullopt);
    PropertyRecord& end();
    // Any tag with a sized body.
    PropertyRecord& record(uint32_t tag, std::span<const uint8_t> body, std::optional<int32_t> size = std::nullopt);
    PropertyRecord& raw(std::span<const uint8_t> bytes);

    const Bytes& bytes() const { return w_.bytes(); }
    std::string_view version() const { return w_.nul_strings() ? "0100" : "0300"; }

private:
    ByteWriter w_;
};

// A property-list payload.
class PropertyList {
public:
    explicit PropertyList(std::string_view version = "0300") : w_(version) {}

    // The list record of a property of the kind ("7400" for 1 ... "7406" for 64) around its
    // sub-records. `size` overrides the record's size word.
    PropertyList& property(int32_t kind, const PropertyRecord& p, std::optional<int32_t> size = std::nullopt);
    // Any tag with a sized body (unknown tags).
    PropertyList& record(uint32_t tag, std::span<const uint8_t> body, std::optional<int32_t> size = std::nullopt);
    PropertyList& end();
    PropertyList& raw(std::span<const uint8_t> bytes);

    const Bytes& bytes() const { return w_.bytes(); }

private:
    ByteWriter w_;
};

// The list tag of a kind: "7400" + the kind's bit number.
uint32_t property_list_tag(int32_t kind);

// A one-property payload: a value record (with a handle record when `handle` is non-zero) in a
// list record of `kind`, then "END " for the property and for the list.
Bytes simple_property_list(int32_t kind, std::string_view name, const StoredValue& v, uint32_t handle = 0,
                           std::string_view version = "0300");

}  // namespace tvxtest
