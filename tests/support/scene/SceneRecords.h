// Test-only writer of scene record payloads: node and node group, material and material group,
// world header, background and background group, in the forms of every file generation. Written
// from the record layouts alone.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tvxtest {

using Name = std::optional<std::string_view>;
using Matrix16 = std::array<float, 16>;

constexpr Matrix16 kIdentity16 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A record of an old-generation list: the tag, then the payload as a sized block.
Bytes old_record(const char (&tag)[5], std::span<const uint8_t> payload);

// Members nested in a group record of an old file: the records one after another, then "END "
// unless `end_tag` is false (the list then ends with the record's bytes).
Bytes nested_list(std::span<const Bytes> records, bool end_tag = true);

// "NODE": name, 16 floats row by row, the flags word.
Bytes node_record(Name name, const Matrix16& matrix, uint32_t flags, std::string_view version = "0300");

// "OBJ ": the name, then (for old files) the nested member list as given.
Bytes node_group_record(Name name, std::string_view version = "0300", std::span<const uint8_t> nested = {});

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// The fields of a "MATN" record, in record order.
struct MaterialFields {
    uint32_t render_method = 4;
    uint32_t flags = 0;
    uint32_t material_id = 0;
    float k_ambient = 0;
    Rgb ambient;
    float k_diffuse = 0;
    Rgb diffuse;
    float k_specular = 0;
    Rgb specular;
    float smoothness = 1;
    float transparency = 0;
    float tex_opacity = 0;
    float bump = 0;
    float reflection = 0;
    float self_illum = 0;
    float refraction = 0;
    float unnamed1 = 0;
    float unnamed2 = 0;
    Name name;
    Name texture_name;
    Name bump_name;
    Name reflection_name;
    // Files older than "0200" end the record with one more 32-bit integer.
    int32_t old_trailer = 0;
};

// A material of constant shading (no light takes part) in one colour.
MaterialFields constant_material(uint32_t id, Rgb colour, const char* name);

// "MATN" in the form of the version: the 96 fixed bytes, four strings, and in files older than
// "0200" the trailing integer.
Bytes material_record(const MaterialFields& m, std::string_view version = "0300");

// "MAT ": empty, or (old files) the nested member list as given.
Bytes material_group_record(std::span<const uint8_t> nested = {});

// The fields of a "HEAD" record, in record order.
struct HeaderFields {
    int32_t vertices = 0;
    int32_t polygons = 0;
    int32_t materials = 0;
    int32_t textures = 0;
    Name name;
    Name author;
    Name organization;
    Name serial;
    uint32_t hlid = 0;
    int32_t objects = 0;
    Name creator_info;
};

// "HEAD"; with `stop_after_hlid` the record ends after field 9.
Bytes header_record(const HeaderFields& h, std::string_view version = "0300", bool stop_after_hlid = false);

// "BGDI": mode, then colour.
Bytes background_record(int32_t mode, int32_t colour);

// "BGND": empty, or (old files) the nested member list as given.
Bytes background_group_record(std::span<const uint8_t> nested = {});

// Version digits as the reader holds them (little-endian 32-bit value of the four characters).
uint32_t version_code(std::string_view version);

}  // namespace tvxtest
