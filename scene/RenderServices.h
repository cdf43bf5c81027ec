// What the scene needs of the renderer, declared here because scene/ stands below render/: the
// drawer every mesh owns, the world root's layers and load progress bar, the root's scene-layer
// draw, the device's clock, the particles' quads and the lines' segments. The engine root
// implements it and installs itself as the process's renderer.
#pragma once

#include "fileformat/math/Vector.h"
#include "scene/RenderHandles.h"

#include <cstdint>

class CTvx_Line;
class CTvx_Matrix;
class CTvx_Mesh;
class CTvx_Node;
class CTvx_Texture;

namespace tvx::scene {

class Layer;
struct LineFrame;

// The drawing side of a mesh, kept between frames; the mesh owns it and hands it every frame.
class MeshDrawer {
public:
    virtual ~MeshDrawer() = default;
    virtual void SetMesh(CTvx_Mesh* mesh) = 0;
    // Whether the mesh must rebuild its normals before the next draw (flat materials share none).
    virtual bool NeedUpdate() = 0;
    // Draws the mesh into the frame; true when at least one triangle survived culling.
    virtual bool Render(DrawTarget* device, PolygonSink* opaque, PolygonSink* transparent,
                        const CTvx_Matrix& view) = 0;
};

// The name of the load progress bar's texture, which the world root attaches to its tree.
constexpr char kProgressTexture[] = ":ProgressBar";

// The world root's load progress bar: a row of overlay items whose filled part and remainder
// share the width by the progress. The items belong to the layer the bar was built into.
class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    // The filled share (0..1); the remainder takes the rest.
    virtual void SetProgress(float progress) = 0;
    // The filled part in rgb, opaque; the remainder in a translucent dimmed rgb.
    virtual void SetColor(uint32_t rgb) = 0;
    virtual OverlayItem* GetProgressItem() const = 0;
    virtual OverlayItem* GetRemainderItem() const = 0;
};

// What a particle system reads of the device it draws on.
struct DeviceFrame {
    uint32_t time;      // the device's clock
    float z_clip_near;  // its near clip plane
    bool can_clip;      // whether it has a view-volume clipper
};

// One particle's camera-facing quad, projected to (x/w, y/w, 1/w): the corners clockwise from the
// top left take the texture's corners in that order. The colour is 0x00RRGGBB; without a texture
// the quad is drawn plain.
struct ParticleQuad {
    CTvx_Vector corners[4];
    uint32_t colour;
    CTvx_Texture* texture;
};

class RenderServices {
public:
    virtual ~RenderServices() = default;
    // A new mesh drawer owned by the caller; null leaves the mesh drawing nothing.
    virtual MeshDrawer* CreateMeshDrawer() = 0;
    // A new layer ("RLYR") with its defaults, owned by the caller until linked into a tree.
    virtual Layer* CreateLayer() = 0;
    // Builds the bar's items into `layer` (which owns them); the bar itself is the caller's.
    virtual ProgressBar* CreateProgressBar(Layer* layer) = 0;
    // Sets the device's screen mapping by making the frame's view matrix, for overlays drawn
    // without a scene before them.
    virtual void MapScreen(DrawTarget* device) = 0;
    // Draws the node tree under `node` as the scene layer: fresh opaque and back-to-front
    // transparent lists and the frame's view matrix.
    virtual void DrawScene(DrawTarget* device, CTvx_Node* node) = 0;
    virtual DeviceFrame GetDeviceFrame(DrawTarget* device) = 0;
    // Writes a particle's two transparent triangles into `list`, clipped against the device's view
    // volume when `clip`.
    virtual void DrawParticle(DrawTarget* device, PolygonSink* list, const ParticleQuad& quad,
                              bool clip) = 0;
    // The frame of a device for drawing segments (false when it has no size, so nothing can be
    // drawn), and one segment drawn into it (segments behind the far plane, in front of the near
    // plane or not finite are dropped).
    virtual bool BeginLines(LineFrame& frame, DrawTarget* device, PolygonSink* list,
                            const CTvx_Matrix& mv) = 0;
    virtual void DrawLine(const LineFrame& frame, const CTvx_Line& line) = 0;
};

// The engine root, which serves every world in the process; it installs itself when the program
// starts, before any scene object is made.
RenderServices& render_services();
void install_render_services(RenderServices* services);

}  // namespace tvx::scene
