// An image whose pixels live in a drawing surface of the world, so that Java's drawing classes
// paint into it and a texture can take it over.
package com.tarvex;

import java.awt.Graphics;
import java.awt.Image;
import java.awt.image.ImageObserver;
import java.awt.image.ImageProducer;
import java.awt.image.MemoryImageSource;
import java.awt.image.PixelGrabber;

public class TextureImage extends Image {
    /** Whether drawing contexts are of the kind for runtimes of version 1.2 and later. */
    static final boolean newGraphics = graphicsRule(readVersion());

    final TarvUtil tarv;
    int ID;
    int width = -1;
    int height = -1;
    boolean collected;

    /** A blank image of that size. */
    public TextureImage(TarvUtil tarv, int width, int height) {
        this.tarv = tarv;
        this.ID = SurfaceGfx.addSurface(tarv, width, height);
        if (ID == 0) throw new RuntimeException("Can't create surface " + width + "x" + height);
        this.width = width;
        this.height = height;
    }

    /** A copy of a foreign image, once it has loaded. */
    public TextureImage(TarvUtil tarv, Image image) {
        this.tarv = tarv;
        ImageWaiter.waitFor(image);
        int w = image.getWidth(null);
        int h = image.getHeight(null);
        if (w <= 0 || h <= 0 || (long) w * h > Integer.MAX_VALUE)
            throw new RuntimeException("Image has no usable size");
        this.ID = SurfaceGfx.addSurface(tarv, w, h);
        if (ID == 0) throw new RuntimeException("Can't create surface " + w + "x" + h);
        this.width = w;
        this.height = h;
        int[] pixels = new int[w * h];
        PixelGrabber grabber = new PixelGrabber(image, 0, 0, w, h, pixels, 0, w);
        try {
            grabber.grabPixels();
        } catch (InterruptedException e) {
            // What was grabbed stays; the rest is blank.
        }
        SurfaceGfx.setContent(tarv, ID, w, h, pixels);
    }

    /** The surface's handle; IllegalStateException once the instance is gone or the image collected. */
    public int getID() {
        if (collected) throw new IllegalStateException("Image was collected");
        tarv.getTarv();
        return ID;
    }

    @Override
    public int getWidth(ImageObserver observer) {
        return width;
    }

    @Override
    public int getHeight(ImageObserver observer) {
        return height;
    }

    @Override
    public ImageProducer getSource() {
        int[] pixels = SurfaceGfx.getContent(tarv, getID());
        if (pixels == null || pixels.length < width * height) pixels = new int[width * height];
        return new MemoryImageSource(width, height, pixels, 0, width);
    }

    @Override
    public Graphics getGraphics() {
        int graphics = SurfaceGfx.getGraphics(tarv, getID());
        if (newGraphics) return new TextureGraphics2(this, graphics);
        return new TextureGraphics1(this, graphics);
    }

    @Override
    public Object getProperty(String name, ImageObserver observer) {
        return Image.UndefinedProperty;
    }

    /** Gives the surface back; the image is then collected. */
    void release() {
        synchronized (this) {
            if (collected) return;
            collected = true;
        }
        try {
            SurfaceGfx.delSurface(tarv, ID);
        } catch (RuntimeException e) {
            // The instance is gone, and its surfaces with it.
        }
    }

    @Override
    protected void finalize() throws Throwable {
        release();
        super.finalize();
    }

    private static String readVersion() {
        try {
            return System.getProperty("java.version");
        } catch (SecurityException e) {
            return null;
        }
    }

    /**
     * The version rule: the major number is the text before the first '.', the minor number the
     * text after it cut to as many characters as the major number has; either above 1 selects
     * the newer contexts. No '.', or either part not a number ("17.0.9" cuts the minor
     * number to "0."), selects the older ones.
     */
    static boolean graphicsRule(String version) {
        if (version == null) return false;
        int dot = version.indexOf('.');
        if (dot < 0) return false;
        String major = version.substring(0, dot);
        String minor = version.substring(dot + 1);
        if (minor.length() > major.length()) minor = minor.substring(0, major.length());
        int majorNumber;
        int minorNumber;
        try {
            majorNumber = Integer.parseInt(major);
            minorNumber = Integer.parseInt(minor);
        } catch (NumberFormatException e) {
            return false;
        }
        return majorNumber > 1 || minorNumber > 1;
    }
}
