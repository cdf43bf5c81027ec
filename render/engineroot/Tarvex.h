// The engine root: the one global object of the renderer. It fills the global lookup tables at
// plug-in start, keeps the initialised flag and makes the mesh processor of every mesh and the
// window manager of every window; it serves the scene what the scene needs of the renderer.
#pragma once

#include <cstdint>

#include "scene/RenderServices.h"

class CTvx_MeshProcessor;

class CTvx_Tarvex : public tvx::scene::RenderServices {
public:
    CTvx_Tarvex() = default;
    CTvx_Tarvex(const CTvx_Tarvex&) = delete;
    CTvx_Tarvex& operator=(const CTvx_Tarvex&) = delete;

    // Builds the lookup tables and sets the flag; always true. Calling it again rebuilds the same
    // tables.
    virtual bool Initialize();
    // Clears the flag; the tables keep their contents, so rendering after it still works.
    virtual bool UnInitialize();
    ~CTvx_Tarvex() override = default;
    // A new scalar mesh processor, owned by the caller. Nothing checks the flag first.
    virtual CTvx_MeshProcessor* CreateMeshProcessor();

    bool IsInitialized() const { return initialized_; }

    // What the scene asks of the renderer: the mesh processor above as a mesh's drawer, overlay
    // layers, the load progress bar out of stretch items, the scene layer's lists and matrix, and the
    // particles' quads.
    tvx::scene::MeshDrawer* CreateMeshDrawer() override;
    tvx::scene::Layer* CreateLayer() override;
    tvx::scene::ProgressBar* CreateProgressBar(tvx::scene::Layer* layer) override;
    void MapScreen(tvx::scene::DrawTarget* target) override;
    void DrawScene(tvx::scene::DrawTarget* target, CTvx_Node* node) override;
    tvx::scene::DeviceFrame GetDeviceFrame(tvx::scene::DrawTarget* target) override;
    void DrawParticle(tvx::scene::DrawTarget* target, tvx::scene::PolygonSink* list,
                      const tvx::scene::ParticleQuad& quad, bool clip) override;
    bool BeginLines(tvx::scene::LineFrame& frame, tvx::scene::DrawTarget* target, tvx::scene::PolygonSink* list,
                    const CTvx_Matrix& mv) override;
    void DrawLine(const tvx::scene::LineFrame& frame, const CTvx_Line& line) override;

    // Fills ACosInv and ACosByteMaskedLong; running it again writes the same values.
    static void GenerateTables();

private:
    bool initialized_ = false;
};

class CTvx_WindowManagerX11;

// The engine root of the X11 build.
class CTvx_TarvexX11 : public CTvx_Tarvex {
public:
    // Makes the window manager of a view in place of the engine root's own.
    using WindowManagerMaker = CTvx_WindowManagerX11* (*)(int32_t flags);

    // A new window manager, owned by the caller. With bit 0 of `flags` it holds one X11 window
    // handler that owns an initialised software render device; without it there is nothing to
    // manage and the answer is null. The other bits are ignored.
    CTvx_WindowManagerX11* CreateWindowManager(int32_t flags);

    // For tests: while a maker is set, the managers that bit 0 asks for are the maker's (null
    // restores the engine root's own). Answers the previous maker.
    static WindowManagerMaker SetWindowManagerMaker(WindowManagerMaker maker);
};

// The single engine root, constructed by a static initialiser when the library loads and
// destroyed when it unloads; never allocated on the heap.
extern CTvx_TarvexX11 gTarvexBaseObject;
