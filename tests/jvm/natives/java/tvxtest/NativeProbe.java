// Test page class whose natives the probe's table binds: each echoes its argument, keep records the
// whole argument block, throwing fails in C++, missing has no stub; touch, hold, stepNow, rootHandle
// and findNode go through the native frame of the instance handle.
package tvxtest;

public final class NativeProbe {
    private NativeProbe() {}

    public static native int echoI(int v);
    public static native boolean echoZ(boolean v);
    public static native short echoS(short v);
    public static native byte echoB(byte v);
    public static native float echoF(float v);
    public static native double echoD(double v);
    public static native String echoString(String v);
    public static native Object echoObject(Object v);
    public static native int[] echoInts(int[] v);
    public static native byte[] echoBytes(byte[] v);
    public static native void keep(int i, boolean z, short s, byte b, float f, double d, String t, Object o, int[] ia, byte[] ba);
    public static native int throwing(int v);
    public static native int missing(int v);
    /** 1 when the frame reached the world with the bracket. */
    public static native int touch(int tarv);
    /** As touch, staying inside the frame for the time given (negative: until the test lets go). */
    public static native int hold(int tarv, int ms);
    /** One world step without drawing: 2 when it ran inside the world's own step, 1 otherwise. */
    public static native int stepNow(int tarv);
    /** As hold, through the gate alone, without the world bracket. */
    public static native int linger(int tarv, int ms);
    /** The root node's handle. */
    public static native int rootHandle(int tarv);
    /** 1 when the node handle names a node of the instance's world. */
    public static native int findNode(int tarv, int node);
    /** Declared with no row in any table. */
    public static native int unknown(int v);
}
