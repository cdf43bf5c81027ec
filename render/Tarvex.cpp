// The engine root's start-up and shut-down.
#include "render/Tarvex.h"

#include "render/Tables.h"

bool CTvx_Tarvex::Initialize() {
    GenerateTables();
    initialized_ = true;
    return true;
}

bool CTvx_Tarvex::UnInitialize() {
    initialized_ = false;
    return true;
}

void CTvx_Tarvex::GenerateTables() {
    tvx::render::fill_acos_inv();
    tvx::render::fill_acos_byte_masked_long();
}
