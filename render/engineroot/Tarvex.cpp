// The engine root's start-up and shut-down, its mesh processors and window managers, and the
// global instance.
#include "render/engineroot/Tarvex.h"

#include "render/engineroot/CPUInfo.h"
#include "render/mesh/MeshProcessor.h"
#include "render/device/RenderDeviceSoft.h"
#include "scene/LightTables.h"
#include "render/display/WindowHandlerX11.h"
#include "render/display/WindowManagerX11.h"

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
    tvx::tables::fill_acos_inv();
    tvx::tables::fill_acos_byte_masked_long();
}

CTvx_WindowManager* CTvx_TarvexX11::CreateWindowManager(int32_t flags) {
    if ((flags & 1) == 0) return nullptr;
    auto* manager = new CTvx_WindowManagerX11;
    auto* handler = new CTvx_WindowHandlerX11;
    auto* device = new CTvx_RenderDeviceSoft;
    device->Init();
    handler->SetRenderDevice(device);
    manager->AddWindowHandler(handler);
    return manager;
}
