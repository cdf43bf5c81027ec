// Clips TL triangles against the canonical view volume and fans the pieces back into triangles.
#pragma once

#include <cstdint>

#include "render/Config.h"
#include "render/tlpolygon/TLPolygonList.h"

class CTvx_RenderDevice;

namespace tvx::render::outcode {

// Outcode byte of a vertex. The plane bits use the canonical volume z <= x <= -z, z <= y <= -z,
// -1 <= z <= zmin.
constexpr uint8_t kXBelowZ = 1;        // x < z: x/z > 1
constexpr uint8_t kXAboveMinusZ = 2;   // x > -z: x/z < -1
constexpr uint8_t kYBelowZ = 4;        // y < z: y/z > 1
constexpr uint8_t kYAboveMinusZ = 8;   // y > -z: y/z < -1
constexpr uint8_t kNear = 16;          // z > zmin: in front of the near plane
constexpr uint8_t kFar = 32;           // z < -1: beyond the far plane
constexpr uint8_t kProjected = 64;     // stored as (x/z, y/z, 1/z); clear: stored raw (x, y, z)

constexpr uint8_t kX = kXBelowZ | kXAboveMinusZ;
constexpr uint8_t kY = kYBelowZ | kYAboveMinusZ;
constexpr uint8_t kNearFar = kNear | kFar;
constexpr uint8_t kPlanes = kX | kY | kNearFar;

}  // namespace tvx::render::outcode

class CTvx_VVClipper : public tvx::scene::ViewClipper {
public:
    CTvx_VVClipper() = default;
    virtual ~CTvx_VVClipper() = default;
    CTvx_VVClipper(const CTvx_VVClipper&) = delete;
    CTvx_VVClipper& operator=(const CTvx_VVClipper&) = delete;

    bool SetRenderDevice(CTvx_RenderDevice* device) {
        device_ = device;
        return true;
    }
    CTvx_RenderDevice* GetRenderDevice() const { return device_; }
    void SetZClipNear(float zmin) { zmin_ = zmin; }
    float GetZClipNear() const { return zmin_; }

    // codes holds the outcodes of p's three vertices. When none of them is outside a plane nothing
    // happens; otherwise p is clipped in place, extra triangles are appended to list, and p is
    // unlinked from its list when nothing of it is left. Answers p.
    CTvx_TLPolygon* Clip(CTvx_TLPolygon* p, const uint8_t* codes, CTvx_TLPolygonList* list);
    // The clipping itself; false when fewer than three vertices are left. Every vertex it writes is
    // stored projected, as the filler expects.
    bool ClipPolygon(CTvx_TLPolygon* p, const uint8_t* codes, uint8_t code_union, CTvx_TLPolygonList* list);

    // How many extra triangles (beyond each clipped triangle itself) the clipper may still append;
    // a clipped piece that needs more is drawn in part. Unbounded until a producer sets it, and a
    // producer that sets it sets it back to kUnboundedRoom when it is done.
    static constexpr int64_t kUnboundedRoom = INT64_MAX;
    void SetRoom(int64_t extra) { room_ = extra; }
    int64_t GetRoom() const { return room_; }

private:
    struct WorkArea {
        uint8_t codes[tvx::render::kClipWorkFloats];
        float floats[tvx::render::kClipWorkFloats];
    };

    CTvx_RenderDevice* device_ = nullptr;
    float zmin_ = -0.001f;
    int64_t room_ = kUnboundedRoom;
    WorkArea work_[2];
};

namespace tvx::render {
// The clipper behind the scene's handle: the view-volume clipper is the only one there is.
inline CTvx_VVClipper* clipper_of(tvx::scene::ViewClipper* clipper) { return static_cast<CTvx_VVClipper*>(clipper); }
}  // namespace tvx::render
