// Mouse input devices of the world, for Java.
package com.tarvex.device;

import com.tarvex.TarvUtil;

public final class Device {
    private Device() {}

    private static native int getMouseDeviceReference(int tarv);
    private static native int delMouseDeviceReference(int tarv, int device);
    private static native void getMouseData(int tarv, int device, MouseData data);

    /** A new mouse device fed by the world's mouse events; 0 when none was made. */
    public static int getMouseDeviceReference(TarvUtil cu) {
        return getMouseDeviceReference(cu.getTarv());
    }

    /** Takes the device out of the world; 1 when it was there, else 0. */
    public static int delMouseDeviceReference(TarvUtil cu, int device) {
        return delMouseDeviceReference(cu.getTarv(), device);
    }

    /** The device's position and button state into `data`. */
    public static void getMouseData(TarvUtil cu, int device, MouseData data) {
        getMouseData(cu.getTarv(), device, data);
    }
}
