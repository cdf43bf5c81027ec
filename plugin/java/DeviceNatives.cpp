// The natives of com/tarvex/device/Device: mouse input devices that Java makes, reads and drops.
#include "fileformat/io/Bytes.h"
#include "plugin/player/HostWorld.h"
#include "plugin/Limits.h"
#include "plugin/java/engine/NSJavaMachine.h"
#include "plugin/java/Conversions.h"
#include "plugin/java/NativeFrame.h"
#include "plugin/java/Natives.h"
#include "anim/input/Devices.h"

#include <new>

namespace tvx::plugin::natives {

jint Java_com_tarvex_device_Device_getMouseDeviceReference(JRIEnv*, jref, jint tarv) {
    NativeFrame frame(tarv);
    if (!frame) return 0;
    CTvx_Devices* devices = frame.world()->getdevices();
    if (devices->getnumelements() >= tvx::plugin::kMaxJavaMouseDevices) return 0;
    // A device that cannot be had is answered as none, never as an exception.
    auto* device = new (std::nothrow) CTvx_MouseDevice;
    if (!device) return 0;
    devices->add(device);
    return frame.handle(device);
}

jint Java_com_tarvex_device_Device_delMouseDeviceReference(JRIEnv*, jref, jint tarv, jint handle) {
    NativeFrame frame(tarv);
    if (!frame) return 0;
    // Only a live device of this world: a finalizer's stale handle does nothing.
    CTvx_MouseDevice* device = frame.mousedevice(handle);
    if (!device) return 0;
    frame.world()->getdevices()->remove(device);
    return 1;
}

void Java_com_tarvex_device_Device_getMouseData(JRIEnv* env, jref, jint tarv, jint handle, jref data) {
    if (!data) return;
    const NSJavaIds* ids = JavaDataIds();
    if (!ids) return;
    uint8_t raw[CTvx_MouseDevice::kRawDataSize] = {};
    {
        NativeFrame frame(tarv);
        if (!frame) return;
        CTvx_MouseDevice* device = frame.mousedevice(handle);
        if (!device || !device->GetRawData(raw, sizeof raw)) return;
    }
    // x and y are 32-bit, the button state 16-bit, little-endian.
    const int32_t x = int32_t(tvx::load_le32(raw));
    const int32_t y = int32_t(tvx::load_le32(raw + 4));
    const int16_t status = int16_t(tvx::load_le16(raw + 8));
    env->functions->SetFieldInt(env, data, ids->mouse_x, x);
    env->functions->SetFieldInt(env, data, ids->mouse_y, y);
    env->functions->SetFieldShort(env, data, ids->mouse_status, status);
}

}  // namespace tvx::plugin::natives
