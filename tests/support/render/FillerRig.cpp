// The filler test rig.
#include "support/render/FillerRig.h"

#include <string>

#include "render/shaders/ShaderChains.h"
#include "render/tlpolygon/TLLayout.h"

namespace tvxtest {

FillerRig::FillerRig(int32_t width, int32_t height, bool supersample) {
    device.Init();
    view.SetNearClipPlane(1.0f);
    view.SetFarClipPlane(1024.0f);
    device.SetView(&view);
    if (supersample) device.SetSuperSampling(2, 2);
    device.SetRenderSize(width, height);
    device.CreateMatrix();
    // The width is read back from the device after SetRenderSize, so the scratch follows the size
    // the device really renders at, supersampling included.
    scratch.assign(size_t(8) * size_t(device.GetRenderWidth() + 128), 0);
    // The shader manager is handed the address of this member, so the pointer is set first, and
    // the vector must not be resized afterwards.
    scratch_block = scratch.data();
    filler.SetTarget(&target);
    filler.GetShaderManager()->SetBuffers(table, &scratch_block);
    filler.GetShaderManager()->AddMoniker(&constant, Tvx_BufferIdx0);
    constant.Init(kColour);
    filler.Init();
}

void FillerRig::set_vertex(int32_t i, float X, float Y, float Z) {
    // Inverts the device's scale and translation, so that applying them gives X and Y back. Index
    // i runs from 0 to 2, filling words 3i to 3i+2 of the nine.
    tvx::render::tl::set_float(vertices, 3 * i, (X - device.GetXTranslation()) / device.GetXScale());
    tvx::render::tl::set_float(vertices, 3 * i + 1, (Y - device.GetYTranslation()) / device.GetYScale());
    tvx::render::tl::set_float(vertices, 3 * i + 2, Z / device.GetZScale());
}

uint32_t& FillerRig::mask(int32_t row) const { return device.GetRBChangeCtrlPtr(nullptr)[row]; }

void FillerRig::clear_masks() const {
    uint32_t* previous = nullptr;
    uint32_t* current = device.GetRBChangeCtrlPtr(&previous);
    // Both masks go to zero, so no change from an earlier frame remains in either.
    for (int32_t r = 0; r < device.GetRenderHeight(); ++r) current[r] = previous[r] = 0;
}

// Nothing clips here: rows and columns must stay within the render size.
std::vector<std::string> FillerRig::coverage(int32_t rows, int32_t columns) const {
    std::vector<std::string> out;
    for (int32_t y = 0; y < rows; ++y) {
        std::string line;
        for (int32_t x = 0; x < columns; ++x) line += pixel(x, y) == kColour ? '#' : '.';
        out.push_back(line);
    }
    return out;
}

int32_t FillerRig::covered() const {
    int32_t n = 0;
    // Counts pixels, not writes, so overdraw does not show.
    for (int32_t y = 0; y < device.GetRenderHeight(); ++y)
        for (int32_t x = 0; x < device.GetRenderWidth(); ++x) n += pixel(x, y) == kColour;
    return n;
}

}  // namespace tvxtest
