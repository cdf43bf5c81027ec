// Test-only writer of the cursor sprite records of the interactivity block: the "72SS" payload
// with its banks ("72SB", "72Sb", "72Ss"), sprites ("72ST", "72St", "72SH", "72SX", "72SA") and
// picture records ("72SC", and "72SM" in the stored layout of monochrome rows). Every record is a
// tag, a 32-bit size and its contents; the lists close with "END ". It never calls product code.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tvxtest {

// Any record: tag, size word (the contents' length unless given) and contents.
Bytes sprite_hunk(const char (&tag)[5], std::span<const uint8_t> contents, std::optional<int32_t> size = std::nullopt);
// Records one after the other, then "END ".
Bytes ended(std::initializer_list<Bytes> records);

// The buffer of a monochrome mask: rows of bytes_per_row = ceil(width / 8) bytes and a spare byte.
// A row's pixel x is bit 7 - x mod 8 of byte x / 8, except the last pixel of a row whose width
// is not a multiple of 8, which lies one byte further on. `rows` draws the pixels, one text per
// row: '.' and ' ' are clear, anything else is set; missing rows and columns are clear.
Bytes mono_buffer(int32_t width, int32_t height, const std::vector<std::string>& rows);
// "72SM": width, height, buffer as given.
Bytes mono_record(int32_t width, int32_t height, std::span<const uint8_t> buffer);
// "72SC": width, height, three bytes per pixel row by row, as given.
Bytes colour_record(int32_t width, int32_t height, std::span<const uint8_t> pixels);

// "72St": width, height, type, name (string form of the version).
Bytes sprite_size(int32_t width, int32_t height, uint8_t type, std::optional<std::string_view> name,
                  std::string_view version = "0300");
// "72SH".
Bytes hot_spot(int32_t x, int32_t y);
// "72SX" and "72SA" around their picture records, closed by "END ".
Bytes picture(std::initializer_list<Bytes> records);
Bytes transparency(std::initializer_list<Bytes> records);
// "72ST" around its records, closed by "END ".
Bytes sprite(std::initializer_list<Bytes> records);

// "72Sb": bank name, handle.
Bytes bank_info(std::optional<std::string_view> name, uint32_t handle, std::string_view version = "0300");
// "72Ss" around the sprite records, closed by "END ".
Bytes sprite_list(std::initializer_list<Bytes> sprites);
Bytes sprite_list(const std::vector<Bytes>& sprites);
// "72SB" around its records, closed by "END ".
Bytes bank(std::initializer_list<Bytes> records);

// The contents of the "72SS" record (banks, "END "), and the record itself.
Bytes sprites_payload(std::initializer_list<Bytes> banks);
Bytes sprites_record(std::initializer_list<Bytes> banks);

// A whole sprite record from a picture: size record, hot spot, picture ("72SC" for type 2 from
// `colour`, three bytes a pixel; "72SM" for any other type from `rows`) and mask (from
// `mask_rows`).
struct SpriteSpec {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t type = 2;
    std::optional<std::string> name;
    int32_t hot_x = 0;
    int32_t hot_y = 0;
    Bytes colour;
    std::vector<std::string> rows;
    std::vector<std::string> mask_rows;
};
Bytes sprite(const SpriteSpec& spec);

// A colour picture of one colour.
Bytes solid_pixels(int32_t width, int32_t height, uint8_t first, uint8_t second, uint8_t third);

}  // namespace tvxtest
