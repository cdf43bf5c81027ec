// A drawing context on a texture image: Java's drawing calls forwarded to the world's drawing
// surface, with the origin added to every coordinate.
package com.tarvex;

import java.awt.Color;
import java.awt.Font;
import java.awt.FontMetrics;
import java.awt.Graphics;
import java.awt.Image;
import java.awt.Rectangle;
import java.awt.Shape;
import java.awt.Toolkit;
import java.awt.image.ImageObserver;

public abstract class TextureGraphics extends Graphics {
    final TextureImage image;
    final TarvUtil tarv;
    final int graphics;
    private int originX;
    private int originY;
    private Color color = Color.black;
    private final Color background = Color.white;
    private Font font;
    // In the image's own coordinates.
    private Rectangle clip;
    private boolean deleted;

    protected TextureGraphics(TextureImage image, int graphics) {
        this.image = image;
        this.tarv = image.tarv;
        this.graphics = graphics;
        this.clip = new Rectangle(0, 0, Math.max(image.width, 0), Math.max(image.height, 0));
    }

    @Override
    public Graphics create() {
        TextureGraphics copy = (TextureGraphics) image.getGraphics();
        copy.originX = originX;
        copy.originY = originY;
        copy.setColor(color);
        if (font != null) copy.setFont(font);
        copy.setClip(clip.x - originX, clip.y - originY, clip.width, clip.height);
        return copy;
    }

    @Override
    public void translate(int x, int y) {
        originX += x;
        originY += y;
    }

    @Override
    public Color getColor() {
        return color;
    }

    @Override
    public void setColor(Color c) {
        if (c == null) return;
        color = c;
        SurfaceGfx.setColor(tarv, graphics, c.getRed(), c.getGreen(), c.getBlue());
    }

    @Override
    public void setPaintMode() {}

    @Override
    public void setXORMode(Color c) {
        throw new IllegalAccessError("setXORMode() : not implemented in this version.");
    }

    @Override
    public Font getFont() {
        return font;
    }

    @Override
    public void setFont(Font f) {
        if (f == null) return;
        font = f;
        SurfaceGfx.setFont(tarv, graphics, FontTool.getFontName(f), f.getStyle(), f.getSize());
    }

    @Override
    @SuppressWarnings("deprecation")
    public FontMetrics getFontMetrics(Font f) {
        return Toolkit.getDefaultToolkit().getFontMetrics(f);
    }

    @Override
    public Rectangle getClipBounds() {
        return new Rectangle(clip.x - originX, clip.y - originY, clip.width, clip.height);
    }

    @Override
    public void clipRect(int x, int y, int width, int height) {
        SurfaceGfx.clipRect(tarv, graphics, x + originX, y + originY, width, height);
        Rectangle r = clip.intersection(new Rectangle(x + originX, y + originY, width, height));
        clip = r.isEmpty() ? new Rectangle(r.x, r.y, 0, 0) : r;
    }

    @Override
    public void setClip(int x, int y, int width, int height) {
        SurfaceGfx.setClip(tarv, graphics, x + originX, y + originY, width, height);
        clip = new Rectangle(x + originX, y + originY, width, height);
    }

    @Override
    public Shape getClip() {
        return getClipBounds();
    }

    @Override
    public void setClip(Shape shape) {
        if (shape == null) {
            setClip(-originX, -originY, Math.max(image.width, 0), Math.max(image.height, 0));
            return;
        }
        Rectangle r = shape.getBounds();
        setClip(r.x, r.y, r.width, r.height);
    }

    @Override
    public void copyArea(int x, int y, int width, int height, int dx, int dy) {}

    @Override
    public void drawLine(int x1, int y1, int x2, int y2) {
        SurfaceGfx.drawLine(tarv, graphics, x1 + originX, y1 + originY, x2 + originX, y2 + originY);
    }

    @Override
    public void drawRect(int x, int y, int width, int height) {
        SurfaceGfx.drawRect(tarv, graphics, x + originX, y + originY, width, height);
    }

    @Override
    public void fillRect(int x, int y, int width, int height) {
        SurfaceGfx.fillRect(tarv, graphics, x + originX, y + originY, width, height);
    }

    /** Fills with the background colour; the drawing colour stays. */
    @Override
    public void clearRect(int x, int y, int width, int height) {
        SurfaceGfx.setColor(tarv, graphics, background.getRed(), background.getGreen(), background.getBlue());
        fillRect(x, y, width, height);
        SurfaceGfx.setColor(tarv, graphics, color.getRed(), color.getGreen(), color.getBlue());
    }

    @Override
    public void drawRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) {
        throw new IllegalAccessError("drawRoundRect() : not implemented in this version.");
    }

    @Override
    public void fillRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) {
        throw new IllegalAccessError("fillRoundRect() : not implemented in this version.");
    }

    @Override
    public void drawOval(int x, int y, int width, int height) {
        throw new IllegalAccessError("drawOval() : not implemented in this version.");
    }

    @Override
    public void fillOval(int x, int y, int width, int height) {
        throw new IllegalAccessError("fillOval() : not implemented in this version.");
    }

    @Override
    public void drawArc(int x, int y, int width, int height, int startAngle, int arcAngle) {
        throw new IllegalAccessError("drawArc() : not implemented in this version.");
    }

    @Override
    public void fillArc(int x, int y, int width, int height, int startAngle, int arcAngle) {
        throw new IllegalAccessError("fillArc() : not implemented in this version.");
    }

    @Override
    public void drawPolyline(int[] xPoints, int[] yPoints, int nPoints) {
        int n = Math.max(0, Math.min(nPoints, Math.min(xPoints.length, yPoints.length)));
        int[] xs = new int[n];
        int[] ys = new int[n];
        for (int i = 0; i < n; ++i) {
            xs[i] = xPoints[i] + originX;
            ys[i] = yPoints[i] + originY;
        }
        SurfaceGfx.drawPolyline(tarv, graphics, xs, ys, n);
    }

    /** The polyline and a line back to its first point. */
    @Override
    public void drawPolygon(int[] xPoints, int[] yPoints, int nPoints) {
        int n = Math.max(0, Math.min(nPoints, Math.min(xPoints.length, yPoints.length)));
        drawPolyline(xPoints, yPoints, n);
        if (n > 0) drawLine(xPoints[n - 1], yPoints[n - 1], xPoints[0], yPoints[0]);
    }

    @Override
    public void fillPolygon(int[] xPoints, int[] yPoints, int nPoints) {
        throw new IllegalAccessError("fillPolygon() : not implemented in this version.");
    }

    @Override
    public void drawString(String text, int x, int y) {
        SurfaceGfx.drawString(tarv, graphics, text, x + originX, y + originY);
    }

    /** A texture image is drawn directly; another image is copied into one first. */
    @Override
    public boolean drawImage(Image img, int x, int y, ImageObserver observer) {
        if (img instanceof TextureImage) {
            SurfaceGfx.drawImage(tarv, graphics, ((TextureImage) img).getID(), x + originX, y + originY);
            return true;
        }
        TextureImage copy = new TextureImage(tarv, img);
        try {
            SurfaceGfx.drawImage(tarv, graphics, copy.getID(), x + originX, y + originY);
        } finally {
            copy.release();
        }
        return true;
    }

    @Override
    public boolean drawImage(Image img, int x, int y, Color bgcolor, ImageObserver observer) {
        return drawImage(img, x, y, observer);
    }

    @Override
    public boolean drawImage(Image img, int x, int y, int width, int height, ImageObserver observer) {
        throw new IllegalAccessError("drawImage() : not implemented in this version.");
    }

    @Override
    public boolean drawImage(Image img, int x, int y, int width, int height, Color bgcolor, ImageObserver observer) {
        throw new IllegalAccessError("drawImage() : not implemented in this version.");
    }

    @Override
    public boolean drawImage(Image img, int dx1, int dy1, int dx2, int dy2, int sx1, int sy1, int sx2, int sy2,
                             ImageObserver observer) {
        throw new IllegalAccessError("drawImage() : not implemented in this version.");
    }

    @Override
    public boolean drawImage(Image img, int dx1, int dy1, int dx2, int dy2, int sx1, int sy1, int sx2, int sy2,
                             Color bgcolor, ImageObserver observer) {
        throw new IllegalAccessError("drawImage() : not implemented in this version.");
    }

    @Override
    public void dispose() {}

    /** Gives the drawing context back to its surface. */
    @Override
    public void finalize() {
        synchronized (this) {
            if (deleted) return;
            deleted = true;
        }
        try {
            SurfaceGfx.delGraphics(tarv, graphics);
        } catch (RuntimeException e) {
            // The instance is gone, and its drawing contexts with it.
        }
    }
}
