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

    // ---- The public API: each method passes the instance handle to the native of its name ----

    public boolean isLoaded() {
        return isLoaded(getTarv());
    }

    /** Opens the link in the page's frame `target` (the page's own frame when null). */
    public void showDocument(java.net.URL url, String target) {
        showDocument(getTarv(), url == null ? null : url.toString(), target);
    }

    /** Holds the picture still until resumeBlitting; the calls nest. */
    public void stopBlitting() {
        stopBlitting(getTarv());
    }

    public void resumeBlitting() {
        resumeBlitting(getTarv());
    }

    public void setBackground(int texture, int mode) {
        setBackground(getTarv(), texture, mode);
    }

    /** Hands the text to the page's message script. */
    public void sendMessage(String text) {
        sendMessage(getTarv(), text);
    }

    public int getObjectReference(String name) {
        return getObjectReference(getTarv(), name);
    }

    public void rotate(int node, int axis, float angle, double duration, boolean flag, int event) {
        rotate(getTarv(), node, axis, angle, duration, flag, event);
    }

    public void stopRotation(int node) {
        stopRotation(getTarv(), node);
    }

    public void scale(int node, int axis, float factor, double duration, boolean flag, int event) {
        scale(getTarv(), node, axis, factor, duration, flag, event);
    }

    public void stopScaling(int node) {
        stopScaling(getTarv(), node);
    }

    public void translate(int node, float x, float y, float z, double duration, boolean flag, int event) {
        translate(getTarv(), node, x, y, z, duration, flag, event);
    }

    public void stopTranslation(int node) {
        stopTranslation(getTarv(), node);
    }

    public int getTextureReference(String name) {
        return getTextureReference(getTarv(), name);
    }

    public int getTextureWidth(int texture) {
        return getTextureWidth(getTarv(), texture);
    }

    public int getTextureHeight(int texture) {
        return getTextureHeight(getTarv(), texture);
    }

    public int[] getTexture(int texture) {
        return getTexture(getTarv(), texture);
    }

    /** Gives the texture to the image's surface. */
    public void getTexture(int texture, TextureImage image) {
        setSurfaceTexture(getTarv(), image.getID(), texture, 0, 0, 0, 0, false, false);
    }

    public void setTexture(int texture, int[] texels) {
        setTexture(getTarv(), texture, texels);
    }

    /** The image's pixels become the texture's texels. */
    public void setTexture(int texture, TextureImage image, byte aa) {
        setTextureSurface(getTarv(), texture, image.getID(), 0, 0, 0, 0, false, false, aa);
    }

    public void setTextureSurface(int texture, int surface, int x, int y, int w, int h, boolean flag1,
                                  boolean flag2, byte aa) {
        setTextureSurface(getTarv(), texture, surface, x, y, w, h, flag1, flag2, aa);
    }

    public void setSurfaceTexture(int surface, int texture, int x, int y, int w, int h, boolean flag1,
                                  boolean flag2) {
        setSurfaceTexture(getTarv(), surface, texture, x, y, w, h, flag1, flag2);
    }

    public void replaceTextureColor(int texture, RGB oldColor, RGB newColor, int tolerance) {
        replaceTextureColor(getTarv(), texture, oldColor, newColor, tolerance);
    }

    public int getCameraReference(String name) {
        return getCameraReference(getTarv(), name);
    }

    /** The world's first window looks through the camera. */
    public void setAsActive(int camera) {
        setActive(getTarv(), camera);
    }

    public int getResourceReference(String name) {
        return getResourceReference(getTarv(), name);
    }

    public byte[] getResource(int resource) {
        return getResource(getTarv(), resource);
    }

    public int getEventReference(String name) {
        return getEventReference(getTarv(), name);
    }

    public void trigger(int event) {
        trigger(getTarv(), event);
    }

    public void activate(int event) {
        activate(getTarv(), event);
    }

    public void deactivate(int event) {
        deactivate(getTarv(), event);
    }

    public int getNodeProperty(int node, String name) {
        return getNodeProperty(getTarv(), node, name);
    }

    public int getSoundProperty(String sound, String name) {
        return getSoundProperty(getTarv(), sound, name);
    }

    public int getEventProperty(String event, String name) {
        return getEventProperty(getTarv(), event, name);
    }

    public int getPropertyType(int property) {
        return getPropertyType(getTarv(), property);
    }

    public boolean isPropertyEditable(int property) {
        return isPropertyEditable(getTarv(), property);
    }

    // The getters read the value selected (0 initial, 1 current, -1 previous) in the type asked
    // for; a value that does not convert throws PropertyFormatException, any other failure
    // IllegalStateException.

    private static void checkRead(BackReport report) {
        if (report.value == 1) return;
        if (report.value == -1) throw new com.tarvex.world.PropertyFormatException();
        throw new IllegalStateException("Can't read property");
    }

    public int getPropertyInteger(int property, int selector) {
        BackReport report = new BackReport();
        int value = getPropertyInteger(getTarv(), property, selector, report);
        checkRead(report);
        return value;
    }

    public float getPropertyFloat(int property, int selector) {
        BackReport report = new BackReport();
        float value = getPropertyFloat(getTarv(), property, selector, report);
        checkRead(report);
        return value;
    }

    public boolean getPropertyBoolean(int property, int selector) {
        BackReport report = new BackReport();
        boolean value = getPropertyBoolean(getTarv(), property, selector, report);
        checkRead(report);
        return value;
    }

    public String getPropertyString(int property, int selector) {
        BackReport report = new BackReport();
        String value = getPropertyString(getTarv(), property, selector, report);
        checkRead(report);
        return value;
    }

    // The setters write the current value: a value that does not convert throws
    // PropertyFormatException, a property Java may not change ReadOnlyException, and a missing
    // property or instance IllegalStateException.

    private static void checkWrite(int result) {
        if (result == 1) return;
        if (result == -1) throw new com.tarvex.world.PropertyFormatException();
        if (result == -2) throw new com.tarvex.world.ReadOnlyException();
        throw new IllegalStateException("Can't write property");
    }

    public void setPropertyInteger(int property, int value) {
        checkWrite(setPropertyInteger(getTarv(), property, value));
    }

    public void setPropertyFloat(int property, float value) {
        checkWrite(setPropertyFloat(getTarv(), property, value));
    }

    public void setPropertyBoolean(int property, boolean value) {
        checkWrite(setPropertyBoolean(getTarv(), property, value));
    }

    public void setPropertyString(int property, String value) {
        checkWrite(setPropertyString(getTarv(), property, value));
    }

    public int getWorldReference(String name) {
        return getWorldReference(getTarv(), name);
    }

    public int loadWorld(String url, String name, String event, int parent, Matrix4x4 placement) {
        return loadWorld(getTarv(), url, name, event, parent, placement);
    }

    public boolean setWorldVisible(int world, boolean visible) {
        return setWorldVisible(getTarv(), world, visible);
    }

    public boolean isWorldVisible(int world) {
        return isWorldVisible(getTarv(), world);
    }

    public boolean unloadWorld(int world) {
        return unloadWorld(getTarv(), world);
    }

    public String getWorldTextureName(int world, String name) {
        return getWorldTextureName(getTarv(), world, name);
    }

    public String getWorldMaterialName(int world, String name) {
        return getWorldMaterialName(getTarv(), world, name);
    }

    public String getWorldSceneGraphName(int world, String name) {
        return getWorldSceneGraphName(getTarv(), world, name);
    }

    public String getWorldSoundName(int world, String name) {
        return getWorldSoundName(getTarv(), world, name);
    }

    public String getWorldExpressionName(int world, String name) {
        return getWorldExpressionName(getTarv(), world, name);
    }

    public String getWorldToolTipName(int world, String name) {
        return getWorldToolTipName(getTarv(), world, name);
    }

    public String getWorldEventName(int world, String name) {
        return getWorldEventName(getTarv(), world, name);
    }

    public String getWorldActionName(int world, String name) {
        return getWorldActionName(getTarv(), world, name);
    }

    public String getWorldName(int world, String name) {
        return getWorldName(getTarv(), world, name);
    }
}
