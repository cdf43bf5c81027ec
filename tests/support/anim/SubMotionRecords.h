// Test-only writer of "SMBK" records: named key ranges for nodes, with raw overrides for the
// counts so that short and lying records can be written. It never calls product code.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tvxtest {

struct SubMotionRange {
    uint32_t id = 0;
    std::string name;
    int32_t first = 0;
    int32_t last = 0;
};

struct SubMotionEntry {
    std::string node;
    std::vector<SubMotionRange> ranges;
    // Written instead of ranges.size().
    std::optional<int32_t> range_count{};
};

// The record: node count (entries.size() unless given), then per entry its name, range count
// and ranges (id, name, first key, last key). Strings in the form of `version`.
Bytes smbk_payload(std::span<const SubMotionEntry> entries, std::optional<int32_t> node_count = std::nullopt,
                   std::string_view version = "0300");

}  // namespace tvxtest
