// The engine utilities of one page: the natives by which Java code talks to the page, moves and
// looks up objects, reads and writes textures, switches cameras, reads resources, fires events,
// reads and writes properties and loads sub-worlds. Every native takes the page's instance
// handle first; the public wrappers pass it from getTarv().
package com.tarvex;

import com.tarvex.math.Matrix4x4;
import com.tarvex.world.RGB;

public final class TarvUtil {
    private final TarvexMain main;

    TarvUtil(TarvexMain main) {
        this.main = main;
    }

    // The page's instance handle; a page that is gone has none.
    public int getTarv() {
        int tarv = main.getTarv();
        if (tarv == 0) throw new IllegalStateException();
        return tarv;
    }

    // ---- page and player ----
    private static native boolean isLoaded(int tarv);
    private static native void showDocument(int tarv, String url, String target);
    private static native void stopBlitting(int tarv);
    private static native void resumeBlitting(int tarv);
    private static native void setBackground(int tarv, int texture, int mode);
    private static native void sendMessage(int tarv, String text);

    // ---- objects ----
    private static native int getObjectReference(int tarv, String name);
    private static native void rotate(int tarv, int node, int axis, float angle, double duration, boolean loop,
                                      int event);
    private static native void stopRotation(int tarv, int node);
    private static native void scale(int tarv, int node, int axis, float factor, double duration, boolean loop,
                                     int event);
    private static native void stopScaling(int tarv, int node);
    private static native void translate(int tarv, int node, float x, float y, float z, double duration,
                                         boolean loop, int event);
    private static native void stopTranslation(int tarv, int node);

    // ---- textures ----
    private static native int getTextureReference(int tarv, String name);
    private static native int getTextureWidth(int tarv, int texture);
    private static native int getTextureHeight(int tarv, int texture);
    private static native int[] getTexture(int tarv, int texture);
    private static native void setTexture(int tarv, int texture, int[] texels);
    private static native void setTextureSurface(int tarv, int texture, int surface, int x, int y, int w, int h,
                                                 boolean flag1, boolean flag2, byte aa);
    private static native void setSurfaceTexture(int tarv, int surface, int texture, int x, int y, int unused1,
                                                 int unused2, boolean unused3, boolean unused4);
    private static native void replaceTextureColor(int tarv, int texture, RGB oldColor, RGB newColor,
                                                   int tolerance);

    // ---- cameras and resources ----
    private static native int getCameraReference(int tarv, String name);
    private static native void setActive(int tarv, int camera);
    private static native int getResourceReference(int tarv, String name);
    private static native byte[] getResource(int tarv, int resource);

    // ---- events ----
    private static native int getEventReference(int tarv, String name);
    private static native void trigger(int tarv, int event);
    private static native void activate(int tarv, int event);
    private static native void deactivate(int tarv, int event);

    // ---- properties ----
    private static native int getNodeProperty(int tarv, int node, String name);
    private static native int getSoundProperty(int tarv, String sound, String name);
    private static native int getEventProperty(int tarv, String event, String name);
    private static native int getPropertyType(int tarv, int property);
    private static native boolean isPropertyEditable(int tarv, int property);
    private static native int getPropertyInteger(int tarv, int property, int which, BackReport report);
    private static native float getPropertyFloat(int tarv, int property, int which, BackReport report);
    private static native boolean getPropertyBoolean(int tarv, int property, int which, BackReport report);
    private static native String getPropertyString(int tarv, int property, int which, BackReport report);
    private static native int setPropertyInteger(int tarv, int property, int value);
    private static native int setPropertyFloat(int tarv, int property, float value);
    private static native int setPropertyBoolean(int tarv, int property, boolean value);
    private static native int setPropertyString(int tarv, int property, String value);

    // ---- sub-worlds ----
    private static native int getWorldReference(int tarv, String name);
    private static native int loadWorld(int tarv, String url, String name, String event, int parent,
                                        Matrix4x4 placement);
    private static native boolean setWorldVisible(int tarv, int world, boolean visible);
    private static native boolean isWorldVisible(int tarv, int world);
    private static native boolean unloadWorld(int tarv, int world);
    private static native String getWorldTextureName(int tarv, int world, String name);
    private static native String getWorldMaterialName(int tarv, int world, String name);
    private static native String getWorldSceneGraphName(int tarv, int world, String name);
    private static native String getWorldSoundName(int tarv, int world, String name);
    private static native String getWorldExpressionName(int tarv, int world, String name);
    private static native String getWorldToolTipName(int tarv, int world, String name);
    private static native String getWorldEventName(int tarv, int world, String name);
    private static native String getWorldActionName(int tarv, int world, String name);
    private static native String getWorldName(int tarv, int world, String name);
}
