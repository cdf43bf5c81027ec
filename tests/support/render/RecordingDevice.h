// A render device for tests that draws nothing: it records what reaches Rasterize, so that the
// producers of TL polygons and primitives can be checked without a rasterizer.
#pragma once

#include <cstdint>
#include <vector>

#include "render/device/RenderDevice.h"

namespace tvxtest {

struct RecordedPolygon {
    const tvx::render::tl::Slot* header;
    uint32_t header_word;
    std::vector<uint32_t> words;  // C colour words and three vertices, as stored
};

struct RecordedPrimitive {
    const CTvx_TLPrimitive* primitive;
    uint32_t header_word;
    int32_t count;
    int32_t texture_slot;
};

struct RasterizeCall {
    bool polygons_given;  // the second argument was not null
    std::vector<RecordedPrimitive> primitives;
    std::vector<RecordedPolygon> polygons;
};

class RecordingDevice : public CTvx_RenderDevice {
public:
    // Makes the clipper, as a concrete device's Init does.
    bool Init() override;
    uint32_t GetType() const override;  // "TEST"
    bool SetRenderSize(int32_t width, int32_t height) override;
    bool Rasterize(CTvx_TLPrimitive* primitives, CTvx_TLPolygon* polygons) override;
    bool IsBumpCapable() const override { return bump_capable; }
    bool SetMode(int32_t mode) override { return mode == 0; }
    bool SetDestination(int32_t destination) override { return destination == 0; }
    // The software device's full-frame mapping without supersampling or offset: columns
    // x * (-W/2) + W/2, rows y * H/2 + H/2, ZClipNear = -near/far (at most -1e-10), ZScale =
    // ZClipNear * 2^30; the clipper gets ZClipNear. Answers the view's matrix (identity without
    // a view).
    CTvx_Matrix CreateMatrix() override;
    float GetDiffuseScale() const override { return 1.0f; }
    float GetDiffuseOffset() const override { return 0.0f; }

    // With recording off only the counters move, so that a steady frame allocates nothing here.
    bool recording = true;
    bool bump_capable = true;
    std::vector<RasterizeCall> calls;
    int64_t rasterize_count = 0;
    int64_t primitive_total = 0;
    int64_t polygon_total = 0;
};

}  // namespace tvxtest
