// The process-wide lookup tables that turn cosines and squared highlight radii into intensities.
#pragma once

#include <cstdint>

#include "render/Config.h"

// Cosine scaled to 0..16383 -> intensity linear in the angle: 0 at 90 degrees, 65535 straight on.
extern uint16_t ACosInv[tvx::render::kACosInvEntries];
// Squared highlight radius scaled to 0..16383 -> light-angle byte 255..0; 0 from 16384 on.
extern uint32_t ACosByteMaskedLong[tvx::render::kACosByteMaskedEntries];

namespace tvx::render {

// The table builders behind CTvx_Tarvex::GenerateTables; each rewrites its whole table.
void fill_acos_inv();
void fill_acos_byte_masked_long();

}  // namespace tvx::render
