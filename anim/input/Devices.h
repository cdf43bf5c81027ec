// Input devices that Java code reads: the device base, the mouse, and the world's device list.
#pragma once

#include "fileformat/HandleTable.h"
#include "fileformat/math/Quaternion.h"
#include "fileformat/math/Vector.h"
#include "fileformat/List.h"

#include <cstddef>
#include <cstdint>

namespace tvx::anim {
// Device types.
constexpr int32_t kDeviceMouse = 1;
// Mouse buttons, also combined as bits into a button state.
enum SWmousebutton : int32_t { kMouseNone = 0, kMouseRight = 1, kMouseLeft = 2, kMouseMiddle = 4 };
}  // namespace tvx::anim

class CTvx_Device : public SWlistnode {
public:
    ~CTvx_Device() override = default;
    virtual bool Open() { return true; }
    virtual bool Close() { return true; }
    virtual bool Update() { return true; }
    virtual CTvx_Vector GetTranslation() { return CTvx_Vector(0.0f, 0.0f, 0.0f); }
    virtual CTvx_Quaternion GetOrientation() { return CTvx_Quaternion(0.0f, 0.0f, 0.0f, 1.0f); }
    // Writes the device's raw state into `out` (of `size` bytes); false, writing nothing, when
    // the device has none or it does not fit.
    virtual bool GetRawData(void* out, size_t size) {
        (void)out;
        (void)size;
        return false;
    }
    virtual int32_t GetType() { return 0; }
};

class CTvx_MouseDevice : public CTvx_Device {
public:
    // The handle Java knows the object by: 0 until it is first handed to Java; given back when
    // the object goes.
    tvx::HandleMember& javahandle() { return javahandle_; }
    // Bytes GetRawData writes.
    static constexpr size_t kRawDataSize = 12;

    CTvx_Vector GetTranslation() override;
    // x and y as little-endian 32-bit values, the button state as 16 bits, then two zero bytes.
    bool GetRawData(void* out, size_t size) override;
    int32_t GetType() override { return tvx::anim::kDeviceMouse; }

    int32_t x = 0;
    int32_t y = 0;
    uint16_t buttons = 0;

private:
    tvx::HandleMember javahandle_;
};

// The world's devices; the list owns them.
class CTvx_Devices : public SWlist {
public:
    CTvx_Device* GetFirst() const { return static_cast<CTvx_Device*>(getfirst()); }
};
