// Wires a blitter to a software device's render and output frames and their change masks, as the
// window handler wires them, for tests and benchmarks that blit into memory images.
#pragma once

#include <cstdint>

#include "render/device/RenderDeviceSoft.h"
#include "render/display/BlitterSoft.h"

namespace tvxtest {

// The device's size must be set first; answers the output frame's change masks.
inline uint32_t* wire_blitter(CTvx_BlitterSoft& blitter, CTvx_RenderDeviceSoft& device, int32_t width,
                              int32_t height) {
    blitter.SetRes(width, height, 1, 1);
    uint32_t* previous = nullptr;
    uint32_t* current = device.GetRBChangeCtrlPtr(&previous);
    blitter.SetCFPtr(device.GetRBPtr());
    blitter.SetCFLineWidth(device.GetRBLineWidth());
    blitter.SetCChangeCtrlPtr(current, previous);
    blitter.SetCFShift(device.GetRBShift());
    current = device.GetFBChangeCtrlPtr(&previous);
    blitter.SetFPtr(device.GetFBPtr());
    blitter.SetFLineWidth(device.GetFBLineWidth());
    blitter.SetChangeCtrlPtr(current, previous);
    blitter.SetFShift(device.GetFBShift());
    return current;
}

}  // namespace tvxtest
