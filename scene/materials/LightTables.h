// The process-wide lookup tables that turn cosines and squared highlight radii into intensities,
// with their sizes and index scale. Both the material's shading set-up and the span shaders read
// them, so they sit below the renderer; the engine root fills them at start.
#pragma once

#include <cstdint>

namespace tvx::scene::tables {

// Cosines scaled to 14 bits index the angle table; 14 bits keep the intensity ramp smooth.
constexpr int32_t kACosInvEntries = 16384;
// Squared highlight radii up to 65535 are looked up; everything from 16384 on reads as no highlight.
constexpr int32_t kACosByteMaskedEntries = 65536;
// Entries of the highlight table that carry the falloff; the rest stay 0.
constexpr int32_t kACosByteMaskedFalloff = 16384;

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
// Counts the fills of ACosInv, so that tables derived from it can tell when to derive them again.
uint32_t acos_inv_generation();
void fill_acos_byte_masked_long();

}  // namespace tvx::scene::tables

// Cosine scaled to 0..kCosineSteps -> intensity linear in the angle: 0 at 90 degrees, 65535
// straight on.
extern uint16_t ACosInv[tvx::scene::tables::kACosInvEntries];
// Squared highlight radius scaled to 0..kCosineSteps -> light-angle byte 255..0; 0 beyond.
extern uint32_t ACosByteMaskedLong[tvx::scene::tables::kACosByteMaskedEntries];
