// Test-only hostile worlds: files of a few hundred bytes to a few kilobytes whose textures claim
// sizes that would take the viewer gigabytes, each texture named by a material of its own.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tvxtest {

// A grey "CIS3.0" stream of side x side pixels in `levels` wavelet levels, all of them free of
// detail bands: only level 0's low band is coded, every coefficient `value`, so a few dozen bytes
// describe the whole picture, one flat grey (above 128 for a positive value).
Bytes flat_wavelet_stream(uint16_t side, int levels, int32_t value = 0);

// The material colour of material k of a hostile world (0x00RRGGBB), and the names used.
uint32_t hostile_material_colour(int k);
std::string hostile_texture_name(int k);
std::string hostile_material_name(int k);

// A world of `count` wavelet textures of side x side (a flat picture of `levels` levels), and
// materials 1 .. count naming them in order.
Bytes wavelet_world(int count, uint16_t side = 8192, int levels = 9);
// A world of `count` procedural textures of side x side, each filled by a radial gradient, and
// their materials.
Bytes procedural_world(int count, uint32_t side = 2048);

struct HostileFixture {
    std::string name;
    Bytes file;
    int textures = 0;
};
// The worlds of the hostile-texture report: 1, 2 and 16 wavelet textures claiming 8192 x 8192,
// 32 and 128 procedural textures of 2048 x 2048.
std::vector<HostileFixture> hostile_fixtures();

}  // namespace tvxtest
