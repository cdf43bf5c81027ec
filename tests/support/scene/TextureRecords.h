// Test-only writer of texture record payloads: the five stored formats in their one-piece and
// streamed forms, and the procedural record with its blender sub-hunks. Pictures go in as plain
// rows; the writer does the row-delta, planar and palette coding itself.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

namespace tvxtest {

// How a record's name is written: the file's string form (a length, or NUL-terminated in "0100"
// files) or, for streamed records, always a 32-bit length and the bytes.
struct TextureName {
    TextureName(std::optional<std::string_view> n = std::nullopt, std::string_view v = "0300", bool s = false,
                std::optional<int32_t> length = std::nullopt)
        : name(n), version(v), streamed(s), length_override(length) {}

    std::optional<std::string_view> name;
    std::string_view version = "0300";
    bool streamed = false;
    // Streamed only: a name length to write instead of the true one (the bytes stay as given).
    std::optional<int32_t> length_override;
};

// Row-delta coding: row 0 unchanged, each later row as byte-wise differences (mod 256) to the
// row before. `rows` holds whole rows of `row_bytes`; a partial last row is dropped.
Bytes delta_rows(std::span<const uint8_t> rows, size_t row_bytes);

// "CI24": name, width, height, then the rows of B, G, R triples in `bgr` (plain values), delta
// coded. The number of rows written is what `bgr` holds, whatever `height` says.
Bytes ci24_record(const TextureName& name, uint32_t width, uint32_t height, std::span<const uint8_t> bgr);

// "CI32" (always streamed): name length and bytes, width, height, then per row of `texels`
// (A << 24 | R << 16 | G << 8 | B) the four planes B, G, R, A, delta coded.
Bytes ci32_record(const TextureName& name, uint32_t width, uint32_t height, std::span<const uint32_t> texels);

// "CIG8": name, width, height, the grey bytes as given.
Bytes cig8_record(const TextureName& name, uint32_t width, uint32_t height, std::span<const uint8_t> grey);

// "CIMG": name, width, height, the 768-byte palette (R, G, B entries; a shorter one is padded
// with zeros), then the index bytes as given.
Bytes cimg_record(const TextureName& name, uint32_t width, uint32_t height, std::span<const uint8_t> palette,
                  std::span<const uint8_t> indices);

// "WAVL": name, width, height, the coded length (the true one unless overridden), the coded bytes.
Bytes wavl_record(const TextureName& name, uint32_t width, uint32_t height, std::span<const uint8_t> coded,
                  std::optional<int32_t> length_override = std::nullopt);

// ---- the procedural record "CIPR" ----

// A colour as stored in the blender parameters: 0x00RRGGBB.
constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

// "7475" contents of each blender, fields in stored order.
Bytes linear_parameters(uint32_t start, uint32_t end, uint32_t middle, float angle, float balance, bool use_middle);
Bytes radial_parameters(uint32_t inner, uint32_t outer, uint32_t middle, float centre_x, float centre_y,
                        float balance, bool use_middle);
Bytes checker_parameters(uint32_t first, uint32_t second, float cell_width, float cell_height, float angle);
Bytes corner_parameters(uint32_t top_left, uint32_t top_right, uint32_t bottom_left, uint32_t bottom_right);

// The "CIPR" sub-hunk: tag, size, name, width, height.
Bytes cipr_header(std::optional<std::string_view> name, uint32_t width, uint32_t height,
                  std::string_view version = "0300");
// A blender sub-hunk ("7478" linear, "7479" radial, "7480" checker, "7481" corner): tag, size,
// then a "7475" sub-hunk with the parameters (none when `parameters` is null) and "END ".
Bytes blender_hunk(const char (&tag)[5], const Bytes* parameters);
// Any other sub-hunk: tag, size, contents.
Bytes other_hunk(const char (&tag)[5], std::span<const uint8_t> contents);
// The record: the sub-hunks in order, then "END ".
Bytes cipr_record(std::initializer_list<Bytes> hunks);

}  // namespace tvxtest
