// Test-only writer of the sub-world definition record ("WRLD" with "WRL1"), as the interactivity
// block hands it to a new definition. Raw fields allow short and broken records.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace tvxtest {

// "WRL1" fields in stored order.
struct Wrl1Fields {
    std::optional<std::string_view> name = std::nullopt;
    std::optional<std::string_view> url = std::nullopt;
    std::optional<std::string_view> file = std::nullopt;
    uint32_t id = 0;
    uint8_t limit = 0;
    uint32_t max_instances = 1;
    // Only the first this many bytes of the payload are written (a short record).
    std::optional<size_t> cut = std::nullopt;
};
Bytes wrl1_payload(const Wrl1Fields& f);
Bytes wrl1_hunk(const Wrl1Fields& f);

// "WRLD": the given sub-hunks (each tag, size, contents) in order, then "END " unless `end` is
// false.
Bytes wrld_payload(std::initializer_list<Bytes> hunks, bool end = true);
// A whole definition: one "WRL1" with the fields, then "END ".
Bytes subworld_payload(const Wrl1Fields& f);

}  // namespace tvxtest
