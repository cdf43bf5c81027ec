// The mouse device's state as Java code reads it.
#include "anim/input/Devices.h"

// Gives Java the mouse state in two forms: the position as floats with z fixed at 0, and a 12-byte
// record of position and buttons.
CTvx_Vector CTvx_MouseDevice::GetTranslation() {
    return CTvx_Vector(static_cast<float>(x), static_cast<float>(y), 0.0f);
}

bool CTvx_MouseDevice::GetRawData(void* out, size_t size) {
    if (!out || size < kRawDataSize) return false;
    auto* b = static_cast<unsigned char*>(out);
    // Shifting unsigned copies keeps the byte order independent of the host: x = -2 is stored as
    // FE FF FF FF.
    const auto ux = static_cast<uint32_t>(x);
    const auto uy = static_cast<uint32_t>(y);
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<unsigned char>(ux >> (8 * i));
        b[4 + i] = static_cast<unsigned char>(uy >> (8 * i));
    }
    b[8] = static_cast<unsigned char>(buttons);
    b[9] = static_cast<unsigned char>(buttons >> 8);
    b[10] = 0;
    b[11] = 0;
    return true;
}
