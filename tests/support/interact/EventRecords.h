// Test-only writer of events-record payloads: the event records "7300"-"7313" with their data
// "7399", action lists "72AS" and properties "72PS"; action records of every tag with their
// common part, parameter part and tail; the Java callback "7415"; delay patches "7457" with
// "7458"; the set-background data in both forms; raw overrides for broken records. It never
// calls product code.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tvxtest {

// The event record tag of an event kind (0-7, 16-21).
uint32_t event_tag(int32_t kind);

// The common part of an action record.
struct ActionCommon {
    uint8_t apply_to_hit = 0;
    int32_t id = 0;
    int32_t then_parent = -1;
    int32_t else_parent = -1;
    int32_t sequence_parent = -1;
    uint8_t wait = 0;
};

// The bytes of one action record after its common part (parameter part, then tail), written
// with the record's string form.
class ActionBody {
public:
    explicit ActionBody(std::string_view version = "0300") : w_(version) {}

    // The text parameter part: n, then n strings (nullopt writes the empty string).
    ActionBody& texts(std::initializer_list<std::optional<std::string_view>> strings);
    // A count word as given, for hostile counts.
    ActionBody& count(int32_t n) {
        w_.i32(n);
        return *this;
    }
    // The expression parameter part: n, then n handles.
    ActionBody& handles(std::initializer_list<uint32_t> hs);
    // Any int32 list: n, then the values (stop-sequence and stop-channel ids).
    ActionBody& ids(std::initializer_list<int32_t> values);
    ActionBody& u8(uint8_t v) {
        w_.u8(v);
        return *this;
    }
    ActionBody& i32(int32_t v) {
        w_.i32(v);
        return *this;
    }
    ActionBody& u32(uint32_t v) {
        w_.u32(v);
        return *this;
    }
    ActionBody& f32(float v) {
        w_.f32(v);
        return *this;
    }
    ActionBody& f64(double v) {
        w_.f64(v);
        return *this;
    }
    ActionBody& str(std::optional<std::string_view> s) {
        w_.str(s);
        return *this;
    }
    ActionBody& raw(std::span<const uint8_t> b) {
        w_.raw(b);
        return *this;
    }

    const Bytes& bytes() const { return w_.bytes(); }

private:
    ByteWriter w_;
};

// The set-background data of files up to version 929: one colour word 0x00RRGGBB.
Bytes background_colour(uint32_t colour);

// The set-background data of later files: sub-records up to "END ".
class BackgroundRecords {
public:
    explicit BackgroundRecords(std::string_view version = "0300") : w_(version) {}

    BackgroundRecords& texture_name(std::optional<std::string_view> name);
    // A "CIPR" around a procedural texture record (as the texture writer's cipr_record makes it).
    BackgroundRecords& procedural(std::span<const uint8_t> texture_record, std::optional<int32_t> size = std::nullopt);
    BackgroundRecords& colour(uint32_t colour, uint32_t mode);
    BackgroundRecords& record(uint32_t tag, std::span<const uint8_t> body, std::optional<int32_t> size = std::nullopt);
    BackgroundRecords& end();

    const Bytes& bytes() const { return w_.bytes(); }

private:
    ByteWriter w_;
};

// An action-list payload ("72AS").
class ActionList {
public:
    explicit ActionList(std::string_view version = "0300") : w_(version) {}

    // An action record: the tag, then the common part and the body. `size` overrides the size word.
    ActionList& action(uint32_t tag, const ActionCommon& common, std::span<const uint8_t> body = {},
                       std::optional<int32_t> size = std::nullopt);
    // "7415": the common part, then the Java class and method names.
    ActionList& java_callback(const ActionCommon& common, std::optional<std::string_view> java_class,
                              std::optional<std::string_view> java_method, std::optional<int32_t> size = std::nullopt);
    // "7457" holding one "7458" per delay, then "END ".
    ActionList& delay_patch(std::initializer_list<double> delays);
    // "7457" with raw contents.
    ActionList& delay_patch_raw(std::span<const uint8_t> contents);
    ActionList& record(uint32_t tag, std::span<const uint8_t> body, std::optional<int32_t> size = std::nullopt);
    ActionList& end();
    ActionList& raw(std::span<const uint8_t> bytes);

    const Bytes& bytes() const { return w_.bytes(); }

private:
    ByteWriter w_;
};

// The "7399" contents: the handle, the kind's data (written by the caller with the helpers
// below), then initial status, autoreset and name.
class EventData {
public:
    explicit EventData(std::string_view version = "0300") : w_(version) {}

    EventData& handle(uint32_t h);
    // Timer.
    EventData& period(uint32_t ms);
    // Click and motion-completion kinds: in-order flag and names.
    EventData& hit_targets(uint8_t in_order, std::initializer_list<std::optional<std::string_view>> names);
    // Sound completion.
    EventData& sounds(std::initializer_list<std::optional<std::string_view>> names);
    // Property change: the value is written only when there is no property to compare.
    EventData& property_test(std::optional<std::string_view> to_test, std::optional<std::string_view> to_compare,
                             float value, uint8_t op, uint8_t only_when_changed);
    // Key kinds: in-order flag and key codes.
    EventData& keys(uint8_t in_order, std::initializer_list<int32_t> codes);
    // Load completion.
    EventData& load_monitor(uint32_t type, int32_t unused, std::initializer_list<std::optional<std::string_view>> names);
    EventData& trailer(uint8_t initial_status, uint8_t autoreset, std::optional<std::string_view> name);
    EventData& i32(int32_t v) {
        w_.i32(v);
        return *this;
    }
    EventData& u8(uint8_t v) {
        w_.u8(v);
        return *this;
    }
    EventData& raw(std::span<const uint8_t> b) {
        w_.raw(b);
        return *this;
    }

    const Bytes& bytes() const { return w_.bytes(); }

private:
    ByteWriter w_;
};

// The sub-records of one event record.
class EventRecord {
public:
    explicit EventRecord(std::string_view version = "0300") : w_(version) {}

    EventRecord& data(const EventData& d, std::optional<int32_t> size = std::nullopt);
    EventRecord& actions(const ActionList& a, std::optional<int32_t> size = std::nullopt);
    // "72PS" around a property-list payload.
    EventRecord& properties(std::span<const uint8_t> list, std::optional<int32_t> size = std::nullopt);
    EventRecord& record(uint32_t tag, std::span<const uint8_t> body, std::optional<int32_t> size = std::nullopt);
    EventRecord& end();
    EventRecord& raw(std::span<const uint8_t> bytes);

    const Bytes& bytes() const { return w_.bytes(); }

private:
    ByteWriter w_;
};

// An events-record payload ("72ES"): the next action id, then event records.
class EventList {
public:
    explicit EventList(int32_t next_action_id, std::string_view version = "0300") : w_(version) {
        w_.i32(next_action_id);
    }

    // The record of an event kind.
    EventList& event(int32_t kind, const EventRecord& e, std::optional<int32_t> size = std::nullopt);
    EventList& record(uint32_t tag, std::span<const uint8_t> body, std::optional<int32_t> size = std::nullopt);
    EventList& end();
    EventList& raw(std::span<const uint8_t> bytes);

    const Bytes& bytes() const { return w_.bytes(); }

private:
    ByteWriter w_;
};

}  // namespace tvxtest
