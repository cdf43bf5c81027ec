// The bump chain's one-pass loops eight pixels at a time through 256-bit vectors, over a whole batch
// of span records and over one perspective span with its depth test, on processors that have them
// (checked at run time): the same positions, steps, texel indices, light-angle bytes and colour
// arithmetic as the 128-bit loop, which stays for every other processor.
#pragma once

#include <cstdint>

#include "render/shaders/Shader.h"
#include "render/shaders/ShaderTexture.h"
#include "render/shaders/WideBilinear.h"

namespace tvx::render {

// What the loop reads: the light-direction look-up map, the surface normals and the layer, each
// with its texel addressing and its u and v planes; the two colour tables at the light-angle byte
// and, for transparent chains, the blend constant.
struct WideBumpBatch {
    TexelAddress maps[3];
    Plane u[3];
    Plane v[3];
    const uint32_t* layer;
    const uint32_t* base;
    // The two tables interleaved: layer colour and base colour of byte i at words 2i and 2i + 1.
    const uint32_t* pairs;
    // The same pairs by the light-angle table's index (pair i at words 2i and 2i + 1), or null.
    const uint32_t* angle_pairs;
    uint32_t blend;
    bool transparent;
};

// Shades every visible run of `spans` records into the frame whose first pixel is at `frame`;
// false (and nothing drawn) when the 256-bit loops are off.
bool WideBumpSpans(const WideBumpBatch& batch, int32_t spans, const Union32* records, uint32_t* frame);

// Room for the chain's values as the span loop below reads them, laid out once per triangle (the
// loop's file checks that they fit).
struct WideBumpLanes {
    alignas(32) unsigned char bytes[1536];
};

// Tests and shades one perspective span whose record would hold one pair per visible run (see
// WideLineSpan) in one call, with the depth results, positions and pixels of the depth test, the
// record and the batch loop; answers the visible pixel count.
using WideBumpLineLoop = int32_t (*)(const WideBumpLanes& lanes, const WideLineSpan& span);

// Lays out the chain `batch` in `lanes` (its colour pairs by angle index or not, for as long as
// that holds) and answers the span loop of the given depth mode (tested, and written when opaque;
// or neither) that reads them; or null (and nothing laid out) when the 256-bit loops are off.
WideBumpLineLoop WideBumpLineFor(const WideBumpBatch& batch, bool test, bool update, WideBumpLanes& lanes);

}  // namespace tvx::render
