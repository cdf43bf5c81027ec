// The process-wide lookup tables that turn cosines and squared highlight radii into intensities.
#pragma once

#include <cstdint>

#include "render/Config.h"

// Cosine scaled to 0..kCosineSteps -> intensity linear in the angle: 0 at 90 degrees, 65535
// straight on.
extern uint16_t ACosInv[tvx::render::kACosInvEntries];
// Squared highlight radius scaled to 0..kCosineSteps -> light-angle byte 255..0; 0 beyond.
extern uint32_t ACosByteMaskedLong[tvx::render::kACosByteMaskedEntries];

namespace tvx::render {

// The scale of a cosine (or squared radius) in 0..1 that indexes the tables: the last entry of
// ACosInv is straight on.
constexpr int32_t kCosineSteps = kACosInvEntries - 1;
// The same scale as the shaders multiply by; exact in single precision.
constexpr float kCosineScale = float(kCosineSteps);

// A scaled cosine clamped to the angle table: cosines outside 0..1 (or NaN, which converts to the
// most negative integer) must not index outside it.
constexpr int32_t acos_inv_index(int32_t i) { return i < 0 ? 0 : (i > kCosineSteps ? kCosineSteps : i); }

// The table builders behind CTvx_Tarvex::GenerateTables; each rewrites its whole table.
void fill_acos_inv();
void fill_acos_byte_masked_long();

}  // namespace tvx::render
