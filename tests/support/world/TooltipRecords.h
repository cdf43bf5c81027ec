// Test-only writer of the tooltip payload ("TTIP" with "TTI1" and a "CI32" image), as the
// interactivity block hands it to a tooltip. Raw fields allow short and broken records.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tvxtest {

// "TTI1" fields in stored order.
struct Tti1Fields {
    std::optional<std::string_view> name;
    uint8_t follow = 1;
    float x = 0.0f, y = 0.0f;
    int32_t width = 0, height = 0;
    double stored = 0.0;
    double fade_in = 0.0, fade_out = 0.0;
    std::vector<std::optional<std::string_view>> targets;
    // The count word to write instead of the number of targets.
    std::optional<int32_t> count;
    // Only the first this many bytes of the payload are written (a short record).
    std::optional<size_t> cut;
};
Bytes tti1_payload(const Tti1Fields& f);

// A "TTI1" sub-hunk, and a "CI32" one holding a picture of 0xAARRGGBB texels (width per row).
Bytes tti1_hunk(const Tti1Fields& f);
Bytes ci32_hunk(std::string_view name, uint32_t width, uint32_t height, std::span<const uint32_t> texels);

// "TTIP": the given sub-hunks (each tag, size, contents) in order, then "END " unless `end` is
// false.
Bytes ttip_payload(std::initializer_list<Bytes> hunks, bool end = true);

// A whole tooltip: "TTI1" with the fields, the picture as "CI32", "END ".
Bytes tooltip_payload(const Tti1Fields& f, uint32_t width, uint32_t height, std::span<const uint32_t> texels);

}  // namespace tvxtest
