// Sprite banks and the sprite cursor, for Java.
package com.tarvex.world;

import com.tarvex.TarvUtil;

public final class SpriteUtil {
    private SpriteUtil() {}

    private static native int getSpriteReference(int tarv, String name);
    private static native void setCursor(int tarv, int sprite);

    /** The world's sprite bank of that name, or 0. */
    public static int getSpriteRef(TarvUtil cu, String name) {
        return getSpriteReference(cu.getTarv(), name);
    }

    /** Shows the sprite bank as the cursor; 0 for the usual one. */
    public static void setCursor(TarvUtil cu, int sprite) {
        setCursor(cu.getTarv(), sprite);
    }
}
