// What a polygon filler draws into: the render frame, the depth buffer and the change masks, the
// rows it may touch and the screen mapping of its vertices. The device fills one in before every
// rasterization, so the filler never reaches back into the device.
#pragma once

#include <cstdint>

namespace tvx::render {

struct FillTarget {
    uint32_t* frame = nullptr;   // 0x00RRGGBB render pixels
    int32_t frame_line = 0;      // words per frame row
    int32_t* depth = nullptr;    // one depth word per render pixel
    int32_t depth_line = 0;      // words per depth row
    uint32_t* masks = nullptr;   // this frame's change mask of every render row
    int32_t mask_shift = 0;      // pixels per mask bit, as a shift
    int32_t width = 0;           // render width in pixels
    int32_t row_first = 0;       // rows drawn: row_first up to (not including) row_end
    int32_t row_end = 0;
    float x_scale = 0.0f;        // screen x = x * x_scale + x_translation, likewise y
    float x_translation = 0.0f;
    float y_scale = 0.0f;
    float y_translation = 0.0f;
    float z_scale = 0.0f;        // depth = z * z_scale
};

// What the rasterizer asks of the device it draws for: its buffers and mapping as a fill target.
// The device implements it, so that the rasterizer never includes the device.
class FillTargetSource {
public:
    virtual FillTarget GetFillTarget() const = 0;

protected:
    ~FillTargetSource() = default;
};

}  // namespace tvx::render
