// The engine root's start-up and shut-down, its mesh processors and window managers, what it
// serves the scene, and the global instance.
#include "render/engineroot/Tarvex.h"

#include "render/device/RenderDeviceSoft.h"
#include "render/display/WindowHandlerX11.h"
#include "render/display/WindowManagerX11.h"
#include "render/engineroot/CPUInfo.h"
#include "render/mesh/MeshProcessor.h"
#include "render/overlay/ProgressBar.h"
#include "render/overlay/RenderLayer.h"
#include "render/tlpolygon/LineSegments.h"
#include "render/tlpolygon/ParticleQuad.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "scene/materials/LightTables.h"
#include "scene/nodes/Node.h"

// Holds the global engine root and the services through which the scene reaches the renderer. The
// object is defined before the initialiser that installs its address, because objects in one
// source file are initialised in the order they are defined. Scene calls arrive with abstract
// targets and sinks, which device_of and list_of turn into the renderer's device and polygon
// lists. Window managers are built separately, by CreateWindowManager or by a maker set
// beforehand.
CTvx_TarvexX11 gTarvexBaseObject;

namespace {
// The scene draws through the global engine root from the program's start on.
[[maybe_unused]] const bool gRenderServicesInstalled = (tvx::scene::install_render_services(&gTarvexBaseObject), true);
}  // namespace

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

tvx::scene::MeshDrawer* CTvx_Tarvex::CreateMeshDrawer() { return CreateMeshProcessor(); }

tvx::scene::Layer* CTvx_Tarvex::CreateLayer() { return new CTvxRenderLayer(); }

tvx::scene::ProgressBar* CTvx_Tarvex::CreateProgressBar(tvx::scene::Layer* layer) {
    return new tvx::render::overlay::LoadProgressBar(layer);
}

void CTvx_Tarvex::MapScreen(tvx::scene::DrawTarget* target) { tvx::render::device_of(target)->CreateMatrix(); }

void CTvx_Tarvex::DrawScene(tvx::scene::DrawTarget* target, CTvx_Node* node) {
    CTvx_RenderDevice* device = tvx::render::device_of(target);
    CTvx_TLPolygonList* opaque = device->AllocTLPolygonList();
    CTvx_TLPolygonList* transparent = device->AllocTLPolygonList();
    // Blended polygons depend on what is already behind them, so this list is drawn from far to
    // near. The opaque list keeps its default order.
    transparent->SetSortMode(CTvx_TLPolygonList::kBackToFront);
    const CTvx_Matrix view = device->CreateMatrix();
    // The walk through the node tree fills both lists, starting from the device's view matrix.
    node->RenderRecurse(device, opaque, transparent, view);
}

tvx::scene::DeviceFrame CTvx_Tarvex::GetDeviceFrame(tvx::scene::DrawTarget* target) {
    const CTvx_RenderDevice* device = tvx::render::device_of(target);
    // The last value only reports whether a clipper is set; DrawParticle fetches the clipper
    // itself.
    return {device->GetTime(), device->GetZClipNear(), device->GetVVClipper() != nullptr};
}

void CTvx_Tarvex::DrawParticle(tvx::scene::DrawTarget* target, tvx::scene::PolygonSink* list,
                               const tvx::scene::ParticleQuad& quad, bool clip) {
    // A null clipper means the quad is added without clipping, either because the caller did not
    // ask for it or because the device has none.
    CTvx_VVClipper* clipper = clip ? tvx::render::device_of(target)->GetVVClipper() : nullptr;
    tvx::render::tl::add_particle_quad(tvx::render::list_of(list), clipper, quad);
}

bool CTvx_Tarvex::BeginLines(tvx::scene::LineFrame& frame, tvx::scene::DrawTarget* target,
                             tvx::scene::PolygonSink* list, const CTvx_Matrix& mv) {
    const CTvx_RenderDevice* device = tvx::render::device_of(target);
    // DrawLine repeats none of these checks, so lines may be drawn with a frame only after this
    // method has returned true.
    if (!device || !list) return false;
    frame.width = float(device->GetWidth());
    frame.height = float(device->GetHeight());
    // On this exit the width and height are already written, but the other fields of the frame are
    // not.
    if (!(frame.width > 0.0f) || !(frame.height > 0.0f)) return false;
    frame.near = device->GetZClipNear();
    // The frame borrows the clipper and the list, and copies the matrix, so one frame serves a
    // whole run of lines.
    frame.clipper = device->GetVVClipper();
    frame.list = list;
    frame.mv = mv;
    return true;
}

void CTvx_Tarvex::DrawLine(const tvx::scene::LineFrame& frame, const CTvx_Line& line) {
    tvx::render::tl::draw_line(frame, line);
}

void CTvx_Tarvex::GenerateTables() {
    tvx::scene::tables::fill_acos_inv();
    tvx::scene::tables::fill_acos_byte_masked_long();
}

namespace {
CTvx_TarvexX11::WindowManagerMaker window_manager_maker = nullptr;
}  // namespace

CTvx_TarvexX11::WindowManagerMaker CTvx_TarvexX11::SetWindowManagerMaker(WindowManagerMaker maker) {
    // The previous maker is handed back so that a caller can restore it afterwards.
    const WindowManagerMaker previous = window_manager_maker;
    window_manager_maker = maker;
    return previous;
}

CTvx_WindowManagerX11* CTvx_TarvexX11::CreateWindowManager(int32_t flags) {
    // Tested before the maker, so a maker is never called without bit 0: flags of 2 give null,
    // while 3 reaches the maker unchanged.
    if ((flags & 1) == 0) return nullptr;
    if (window_manager_maker) return window_manager_maker(flags);
    auto* manager = new CTvx_WindowManagerX11;
    auto* handler = new CTvx_WindowHandlerX11;
    auto* device = new CTvx_RenderDeviceSoft;
    // The device is initialised before the handler receives it, and the handler has its device
    // before the manager makes it current. Ownership follows the same chain, so deleting the
    // manager deletes the handler too.
    device->Init();
    handler->SetRenderDevice(device);
    manager->AddWindowHandler(handler);
    return manager;
}
