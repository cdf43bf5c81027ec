// Test page class whose natives the probe's table binds: each echoes its argument, keep records the
// whole argument block, throwing fails in C++, missing has no stub.
package tvxtest;

public final class NativeProbe {
    private NativeProbe() {}

    static native int echoI(int v);
    static native boolean echoZ(boolean v);
    static native short echoS(short v);
    static native byte echoB(byte v);
    static native float echoF(float v);
    static native double echoD(double v);
    static native String echoString(String v);
    static native Object echoObject(Object v);
    static native int[] echoInts(int[] v);
    static native byte[] echoBytes(byte[] v);
    static native void keep(int i, boolean z, short s, byte b, float f, double d, String t, Object o, int[] ia, byte[] ba);
    static native int throwing(int v);
    static native int missing(int v);
    /** Declared with no row in any table. */
    static native int unknown(int v);
}
