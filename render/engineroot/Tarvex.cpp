// The engine root's start-up and shut-down, its mesh processors and window managers, and the
// global instance.
#include "render/Tarvex.h"

#include "render/CPUInfo.h"
#include "render/MeshProcessor.h"
#include "render/RenderDeviceSoft.h"
#include "render/Tables.h"
#include "render/WindowHandlerX11.h"
#include "render/WindowManagerX11.h"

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
