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

    // ---- The API of the drawing classes: each method passes the instance handle of `cu` to the
    // native of its name ----

    public static int addSurface(TarvUtil cu, int width, int height) {
        return addSurface(cu.getTarv(), width, height);
    }

    public static void delSurface(TarvUtil cu, int surface) {
        delSurface(cu.getTarv(), surface);
    }

    public static boolean setContent(TarvUtil cu, int surface, int width, int height, int[] pixels) {
        return setContent(cu.getTarv(), surface, width, height, pixels);
    }

    public static int[] getContent(TarvUtil cu, int surface) {
        return getContent(cu.getTarv(), surface);
    }

    public static int getGraphics(TarvUtil cu, int surface) {
        return getGraphics(cu.getTarv(), surface);
    }

    public static int delGraphics(TarvUtil cu, int graphics) {
        return delGraphics(cu.getTarv(), graphics);
    }

    public static void setColor(TarvUtil cu, int graphics, int r, int g, int b) {
        setColor(cu.getTarv(), graphics, r, g, b);
    }

    public static void drawLine(TarvUtil cu, int graphics, int x1, int y1, int x2, int y2) {
        drawLine(cu.getTarv(), graphics, x1, y1, x2, y2);
    }

    public static void drawPolyline(TarvUtil cu, int graphics, int[] xs, int[] ys, int n) {
        drawPolyline(cu.getTarv(), graphics, xs, ys, n);
    }

    public static void drawRect(TarvUtil cu, int graphics, int x, int y, int w, int h) {
        drawRect(cu.getTarv(), graphics, x, y, w, h);
    }

    public static void fillRect(TarvUtil cu, int graphics, int x, int y, int w, int h) {
        fillRect(cu.getTarv(), graphics, x, y, w, h);
    }

    public static void setFont(TarvUtil cu, int graphics, String family, int style, int size) {
        setFont(cu.getTarv(), graphics, family, style, size);
    }

    public static void drawString(TarvUtil cu, int graphics, String text, int x, int y) {
        drawString(cu.getTarv(), graphics, text, x, y);
    }

    public static boolean drawImage(TarvUtil cu, int graphics, int surface, int x, int y) {
        return drawImage(cu.getTarv(), graphics, surface, x, y);
    }

    public static void clipRect(TarvUtil cu, int graphics, int x, int y, int w, int h) {
        clipRect(cu.getTarv(), graphics, x, y, w, h);
    }

    public static void setClip(TarvUtil cu, int graphics, int x, int y, int w, int h) {
        setClip(cu.getTarv(), graphics, x, y, w, h);
    }
}
