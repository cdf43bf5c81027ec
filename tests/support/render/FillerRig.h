// A small software device with one polygon filler bound to a constant-colour chain, and vertices
// given directly in pixel coordinates and integer depths, for tests of the fill rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/device/RenderDeviceSoft.h"
#include "render/device/View.h"
#include "render/raster/PolyFiller.h"
#include "render/shaders/ShaderConstant.h"

namespace tvxtest {

class FillerRig {
public:
    static constexpr uint32_t kColour = 0x00ABCDEFu;

    // A width x height device (near 1, far 1024, so depth is 2^20 per unit of 1/z) whose filler
    // writes kColour through Constant1 [0].
    explicit FillerRig(int32_t width = 64, int32_t height = 64, bool supersample = false);

    // Three vertices of 3 words at screen position (X, Y) with depth Z (exact for dyadic values).
    void set_vertex(int32_t i, float X, float Y, float Z);
    // Takes the device's current state as the filler's target, then draws.
    bool draw() {
        target = device.GetFillTarget();
        return filler.Render(vertices);
    }
    bool draw(float x0, float y0, float x1, float y1, float x2, float y2, float z = 1000.0f) {
        set_vertex(0, x0, y0, z);
        set_vertex(1, x1, y1, z);
        set_vertex(2, x2, y2, z);
        return draw();
    }

    uint32_t pixel(int32_t x, int32_t y) const { return device.GetRBPtr()[int64_t(y) * device.GetRenderWidth() + x]; }
    int32_t depth(int32_t x, int32_t y) const { return device.GetZBPtr()[int64_t(y) * device.GetRenderWidth() + x]; }
    uint32_t& mask(int32_t row) const;
    void clear_masks() const;
    // Rows x columns of pixels that hold kColour, as a picture of '#' and '.'.
    std::vector<std::string> coverage(int32_t rows, int32_t columns) const;
    int32_t covered() const;

    CTvx_View view;
    CTvx_RenderDeviceSoft device;
    CTvx_PolyFiller filler;
    tvx::render::FillTarget target;
    CTvx_ShaderConstant1 constant;
    uint32_t* table[8] = {};
    std::vector<uint32_t> scratch;
    uint32_t* scratch_block = nullptr;
    uint32_t vertices[9] = {};
};

}  // namespace tvxtest
