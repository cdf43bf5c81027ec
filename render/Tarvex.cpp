// The engine root's start-up and shut-down, its mesh processors, and the global instance.
#include "render/Tarvex.h"

#include "render/CPUInfo.h"
#include "render/MeshProcessor.h"
#include "render/Tables.h"

CTvx_TarvexX11 gTarvexBaseObject;

bool CTvx_Tarvex::Initialize() {
    GenerateTables();
    initialized_ = true;
    return true;
}

bool CTvx_Tarvex::UnInitialize() {
    initialized_ = false;
    return true;
}

CTvx_MeshProcessor* CTvx_Tarvex::CreateMeshProcessor() {
    // The feature probe has no bearing on the choice: the scalar processor is the only kind.
    CTvx_CPUInfo info;
    info.CheckCPU();
    return new CTvx_CCScalarMeshProcessor;
}

void CTvx_Tarvex::GenerateTables() {
    tvx::render::fill_acos_inv();
    tvx::render::fill_acos_byte_masked_long();
}
