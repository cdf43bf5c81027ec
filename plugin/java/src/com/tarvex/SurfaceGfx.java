package com.tarvex;

/**
 * Off-screen drawing surfaces of a world for the drawing classes of this package: surfaces with
 * their pixels, drawing contexts on them, and lines, rectangles, text and other surfaces drawn
 * through a context. Every native takes the instance handle first; a surface or context handle
 * that is 0, stale or of another world gives the native's default result and draws nothing.
 */
public final class SurfaceGfx {
    private SurfaceGfx() {
    }

    // ---- surfaces ----
    static native int addSurface(int tarv, int width, int height);
    static native void delSurface(int tarv, int surface);
    static native boolean setContent(int tarv, int surface, int width, int height, int[] pixels);
    static native int[] getContent(int tarv, int surface);

    // ---- drawing contexts ----
    static native int getGraphics(int tarv, int surface);
    static native int delGraphics(int tarv, int graphics);
    static native void setColor(int tarv, int graphics, int r, int g, int b);
    static native void drawLine(int tarv, int graphics, int x1, int y1, int x2, int y2);
    static native void drawPolyline(int tarv, int graphics, int[] xs, int[] ys, int n);
    static native void drawRect(int tarv, int graphics, int x, int y, int w, int h);
    static native void fillRect(int tarv, int graphics, int x, int y, int w, int h);
    static native void setFont(int tarv, int graphics, String family, int style, int size);
    static native void drawString(int tarv, int graphics, String text, int x, int y);
    static native boolean drawImage(int tarv, int graphics, int surface, int x, int y);
    static native void clipRect(int tarv, int graphics, int x, int y, int w, int h);
    static native void setClip(int tarv, int graphics, int x, int y, int w, int h);
}
