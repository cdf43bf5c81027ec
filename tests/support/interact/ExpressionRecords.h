// Test-only writer of expression-list payloads: "72EN" entries holding "7ESB" records (handle,
// text, name, destination handle), unknown sub-records at both levels, entries without "7ESB",
// and raw bytes for truncated records. It never calls product code.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tvxtest {

// The sub-records of one entry.
class ExpressionEntry {
public:
    explicit ExpressionEntry(std::string_view version = "0300") : w_(version) {}

    // "7ESB". `size` overrides the record's size word.
    ExpressionEntry& body(uint32_t handle, std::string_view text, std::string_view name, uint32_t destination,
                          std::optional<int32_t> size = std::nullopt);
    // Any tag with a sized body.
    ExpressionEntry& record(uint32_t tag, std::span<const uint8_t> body, std::optional<int32_t> size = std::nullopt);
    ExpressionEntry& end();
    ExpressionEntry& raw(std::span<const uint8_t> bytes);

    const Bytes& bytes() const { return w_.bytes(); }

private:
    ByteWriter w_;
};

// An expression-list payload (the contents of a "72EX" record).
class ExpressionList {
public:
    explicit ExpressionList(std::string_view version = "0300") : w_(version) {}

    // A "72EN" record around the entry's sub-records.
    ExpressionList& entry(const ExpressionEntry& e, std::optional<int32_t> size = std::nullopt);
    ExpressionList& record(uint32_t tag, std::span<const uint8_t> body, std::optional<int32_t> size = std::nullopt);
    ExpressionList& end();
    ExpressionList& raw(std::span<const uint8_t> bytes);

    const Bytes& bytes() const { return w_.bytes(); }

private:
    ByteWriter w_;
};

// One entry with one "7ESB" and the closing "END "s of the entry and the list.
Bytes simple_expression_list(uint32_t handle, std::string_view text, std::string_view name, uint32_t destination,
                             std::string_view version = "0300");

}  // namespace tvxtest
