// Test-only writer of events-record payloads.
#include "support/interact/EventRecords.h"

namespace tvxtest {

// Encodes events and their actions as nested tagged records through chained calls. Work runs from
// the inside out: an ActionBody goes into an ActionList, that and an EventData go into an
// EventRecord, and that goes into an EventList, each step copying the finished bytes of the one
// below. Every builder holds its own writer with its own string version, so all levels of one
// payload must be made with the same version. Calls append in the order made, and nothing checks
// that order.
uint32_t event_tag(int32_t kind) {
    // "7300"-"7307" for the kinds 0-7, "7308"-"7313" for 16-21.
    const int32_t n = kind <= 7 ? kind : kind - 8;
    // Kind 7 gives n = 7 and "7307"; kind 16 gives n = 8 and "7308"; kind 21 gives n = 13 and
    // "7313". Kinds 8 to 15 have no tag of their own and would come out as "7300" to "7307" again.
    const char s[5] = {'7', '3', char('0' + n / 10), char('0' + n % 10), 0};
    return tag(s);
}

ActionBody& ActionBody::texts(std::initializer_list<std::optional<std::string_view>> strings) {
    // The count includes nullopt entries, since each of them still writes a string.
    w_.i32(int32_t(strings.size()));
    for (const auto& s : strings) w_.str(s);
    return *this;
}

ActionBody& ActionBody::handles(std::initializer_list<uint32_t> hs) {
    w_.i32(int32_t(hs.size()));
    for (uint32_t h : hs) w_.u32(h);
    return *this;
}

ActionBody& ActionBody::ids(std::initializer_list<int32_t> values) {
    w_.i32(int32_t(values.size()));
    for (int32_t v : values) w_.i32(v);
    return *this;
}

Bytes background_colour(uint32_t colour) {
    ByteWriter w;
    w.u32(colour);
    return w.take();
}

BackgroundRecords& BackgroundRecords::texture_name(std::optional<std::string_view> name) {
    w_.sized(tag("BGTN"), std::nullopt, [&] { w_.str(name); });
    return *this;
}

BackgroundRecords& BackgroundRecords::procedural(std::span<const uint8_t> texture_record, std::optional<int32_t> size) {
    // The optional size replaces only the size word; the body is written in full either way, which
    // is how a test makes a record whose size disagrees with its contents.
    w_.sized(tag("CIPR"), size, [&] { w_.raw(texture_record); });
    return *this;
}

BackgroundRecords& BackgroundRecords::colour(uint32_t colour, uint32_t mode) {
    w_.sized(tag("BGBS"), std::nullopt, [&] { w_.u32(colour).u32(mode); });
    return *this;
}

BackgroundRecords& BackgroundRecords::record(uint32_t t, std::span<const uint8_t> body, std::optional<int32_t> size) {
    w_.sized(t, size, [&] { w_.raw(body); });
    return *this;
}

BackgroundRecords& BackgroundRecords::end() {
    w_.tag("END ");
    return *this;
}

namespace {

void write_common(ByteWriter& w, const ActionCommon& c) {
    // Eighteen bytes in a fixed order: one flag byte, four 32-bit ids, one wait byte. Both action
    // and java_callback rely on this layout coming first inside the record.
    w.u8(c.apply_to_hit).i32(c.id).i32(c.then_parent).i32(c.else_parent).i32(c.sequence_parent).u8(c.wait);
}

}  // namespace

ActionList& ActionList::action(uint32_t t, const ActionCommon& common, std::span<const uint8_t> body,
                               std::optional<int32_t> size) {
    // The body is appended unchanged after the common part, so an empty span yields a record with
    // the common part alone.
    w_.sized(t, size, [&] {
        write_common(w_, common);
        w_.raw(body);
    });
    return *this;
}

ActionList& ActionList::java_callback(const ActionCommon& common, std::optional<std::string_view> java_class,
                                      std::optional<std::string_view> java_method, std::optional<int32_t> size) {
    w_.sized(tag("7415"), size, [&] {
        write_common(w_, common);
        w_.str(java_class).str(java_method);
    });
    return *this;
}

ActionList& ActionList::delay_patch(std::initializer_list<double> delays) {
    w_.sized(tag("7457"), std::nullopt, [&] {
        // Each delay becomes a record of its own inside the outer one, so no count is stored and
        // the "END " mark closes the sequence. An empty list leaves just that mark.
        for (double d : delays) w_.sized(tag("7458"), std::nullopt, [&] { w_.f64(d); });
        w_.tag("END ");
    });
    return *this;
}

// No "END " is added here, unlike delay_patch; the contents must bring their own if the patch is
// to be closed.
ActionList& ActionList::delay_patch_raw(std::span<const uint8_t> contents) { return record(tag("7457"), contents); }

ActionList& ActionList::record(uint32_t t, std::span<const uint8_t> body, std::optional<int32_t> size) {
    w_.sized(t, size, [&] { w_.raw(body); });
    return *this;
}

ActionList& ActionList::end() {
    w_.tag("END ");
    return *this;
}

ActionList& ActionList::raw(std::span<const uint8_t> b) {
    w_.raw(b);
    return *this;
}

EventData& EventData::handle(uint32_t h) {
    w_.u32(h);
    return *this;
}

EventData& EventData::period(uint32_t ms) {
    w_.u32(ms);
    return *this;
}

EventData& EventData::hit_targets(uint8_t in_order, std::initializer_list<std::optional<std::string_view>> names) {
    w_.u8(in_order).i32(int32_t(names.size()));
    for (const auto& n : names) w_.str(n);
    return *this;
}

EventData& EventData::sounds(std::initializer_list<std::optional<std::string_view>> names) {
    w_.i32(int32_t(names.size()));
    for (const auto& n : names) w_.str(n);
    return *this;
}

EventData& EventData::property_test(std::optional<std::string_view> to_test, std::optional<std::string_view> to_compare,
                                    float value, uint8_t op, uint8_t only_when_changed) {
    w_.str(to_test).str(to_compare);
    // An empty name counts as no property, just like nullopt, so the float follows in both cases.
    // With a name such as "b" the operator byte comes straight after the string, and the value
    // argument is dropped.
    if (!to_compare || to_compare->empty()) w_.f32(value);
    w_.u8(op).u8(only_when_changed);
    return *this;
}

EventData& EventData::keys(uint8_t in_order, std::initializer_list<int32_t> codes) {
    w_.u8(in_order).i32(int32_t(codes.size()));
    for (int32_t c : codes) w_.i32(c);
    return *this;
}

EventData& EventData::load_monitor(uint32_t type, int32_t unused,
                                   std::initializer_list<std::optional<std::string_view>> names) {
    w_.u32(type).i32(unused).i32(int32_t(names.size()));
    for (const auto& n : names) w_.str(n);
    return *this;
}

EventData& EventData::trailer(uint8_t initial_status, uint8_t autoreset, std::optional<std::string_view> name) {
    // These fields close the event data, so this call has to come after the handle and the data of
    // the kind.
    w_.u8(initial_status).u8(autoreset).str(name);
    return *this;
}

EventRecord& EventRecord::data(const EventData& d, std::optional<int32_t> size) {
    return record(tag("7399"), d.bytes(), size);
}

EventRecord& EventRecord::actions(const ActionList& a, std::optional<int32_t> size) {
    return record(tag("72AS"), a.bytes(), size);
}

EventRecord& EventRecord::properties(std::span<const uint8_t> list, std::optional<int32_t> size) {
    return record(tag("72PS"), list, size);
}

EventRecord& EventRecord::record(uint32_t t, std::span<const uint8_t> body, std::optional<int32_t> size) {
    w_.sized(t, size, [&] { w_.raw(body); });
    return *this;
}

EventRecord& EventRecord::end() {
    // Closing is left to the caller; without this call the record simply stops after its last
    // sub-record.
    w_.tag("END ");
    return *this;
}

EventRecord& EventRecord::raw(std::span<const uint8_t> b) {
    w_.raw(b);
    return *this;
}

EventList& EventList::event(int32_t kind, const EventRecord& e, std::optional<int32_t> size) {
    return record(event_tag(kind), e.bytes(), size);
}

EventList& EventList::record(uint32_t t, std::span<const uint8_t> body, std::optional<int32_t> size) {
    w_.sized(t, size, [&] { w_.raw(body); });
    return *this;
}

EventList& EventList::end() {
    w_.tag("END ");
    return *this;
}

EventList& EventList::raw(std::span<const uint8_t> b) {
    w_.raw(b);
    return *this;
}

}  // namespace tvxtest
