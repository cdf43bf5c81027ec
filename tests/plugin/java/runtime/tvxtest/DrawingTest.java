// The drawing classes: foreign images copied into texture images (through the image waiter and
// the pixel grabber, without a display), an image's pixels read back through its source, the
// background colour of clearRect, images drawn onto images, and the clip kept with the origin.
package tvxtest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import com.tarvex.Tarv;
import com.tarvex.TextureImage;
import com.tarvex.world.Texture;

import java.awt.Color;
import java.awt.Graphics;
import java.awt.Image;
import java.awt.Rectangle;
import java.awt.Toolkit;
import java.awt.image.BufferedImage;
import java.awt.image.PixelGrabber;

import org.junit.Test;

public class DrawingTest {
    private static final int[] SIGN = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0x010203, 0x010203, 0x010203, 0x010203};

    // The image's pixels as 0xRRGGBB, row by row.
    private static int[] pixels(Image image, int w, int h) throws InterruptedException {
        int[] out = new int[w * h];
        PixelGrabber grabber = new PixelGrabber(image, 0, 0, w, h, out, 0, w);
        assertTrue(grabber.grabPixels(5000));
        for (int i = 0; i < out.length; ++i) out[i] &= 0xFFFFFF;
        return out;
    }

    private static BufferedImage foreign() {
        BufferedImage b = new BufferedImage(4, 2, BufferedImage.TYPE_INT_RGB);
        int[] rgb = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000, 0x808080, 0x010203};
        for (int i = 0; i < rgb.length; ++i) b.setRGB(i % 4, i / 4, rgb[i]);
        return b;
    }

    @Test
    public void aForeignImageIsCopiedIntoATextureImage() throws InterruptedException {
        Image copy = Tarv.createImage(foreign());
        assertTrue(copy instanceof TextureImage);
        assertEquals(4, copy.getWidth(null));
        assertEquals(2, copy.getHeight(null));
        assertArrayEquals(pixels(foreign(), 4, 2), pixels(copy, 4, 2));
        // The same picture through an image the toolkit makes from the texture image's source.
        Image made = Toolkit.getDefaultToolkit().createImage(copy.getSource());
        assertArrayEquals(pixels(foreign(), 4, 2), pixels(made, 4, 2));
    }

    @Test
    public void aTextureTakesAForeignImage() throws InterruptedException {
        Texture t = new Texture("sign");
        try {
            t.setTexture(foreign());
            int[] got = t.getTexture();
            for (int i = 0; i < got.length; ++i) got[i] &= 0xFFFFFF;
            assertArrayEquals(pixels(foreign(), 4, 2), got);
        } finally {
            t.setTexture(SIGN);
        }
    }

    @Test
    public void aTextureGivesItsTexelsToATextureImage() throws InterruptedException {
        Texture t = new Texture("sign");
        Image image = Tarv.createImage(4, 2);
        t.getTexture(image);
        // The surface only learns where the texture lies: its own pixels stay.
        assertArrayEquals(new int[8], pixels(image, 4, 2));
    }

    @Test
    public void clearRectPaintsTheBackgroundAndKeepsTheColour() throws InterruptedException {
        Image image = Tarv.createImage(4, 2);
        Graphics g = image.getGraphics();
        g.setColor(Color.red);
        g.fillRect(0, 0, 4, 2);
        g.clearRect(0, 0, 2, 2);
        assertEquals(Color.red, g.getColor());
        g.fillRect(3, 0, 1, 2);
        int[] got = pixels(image, 4, 2);
        assertEquals(0xFFFFFF, got[0]);
        assertEquals(0xFFFFFF, got[4]);
        assertEquals(0xFF0000, got[3]);
    }

    @Test
    public void imagesDrawnOntoImages() throws InterruptedException {
        Image source = Tarv.createImage(2, 2);
        Graphics s = source.getGraphics();
        s.setColor(Color.blue);
        s.fillRect(0, 0, 2, 2);
        Image target = Tarv.createImage(4, 2);
        Graphics g = target.getGraphics();
        // A foreign image is copied first; the colour form ignores its colour.
        assertTrue(g.drawImage(foreign(), 0, 0, Color.green, null));
        g.translate(2, 0);
        assertTrue(g.drawImage(source, 0, 0, null));
        assertArrayEquals(new int[] {0xFF0000, 0x00FF00, 0x0000FF, 0x0000FF, 0xFFFFFF, 0x000000, 0x0000FF, 0x0000FF},
                          pixels(target, 4, 2));
    }

    @Test
    public void theClipIsKeptInTheCallersCoordinates() {
        Graphics g = Tarv.createImage(8, 8).getGraphics();
        assertEquals(new Rectangle(0, 0, 8, 8), g.getClipBounds());
        g.translate(2, 3);
        assertEquals(new Rectangle(-2, -3, 8, 8), g.getClipBounds());
        g.setClip(0, 0, 4, 4);
        assertEquals(new Rectangle(0, 0, 4, 4), g.getClipBounds());
        g.clipRect(2, 2, 10, 10);
        assertEquals(new Rectangle(2, 2, 2, 2), g.getClipBounds());
        g.dispose();
        g.setPaintMode();
        g.copyArea(0, 0, 1, 1, 1, 1);
    }

    @Test
    public void aPictureResourceBecomesATextureImage() throws InterruptedException {
        // Decoded by the toolkit, waited for by the image waiter, grabbed into a surface.
        Image dot = Tarv.getImage("dot.png");
        assertTrue(dot instanceof TextureImage);
        assertEquals(2, dot.getWidth(null));
        assertEquals(1, dot.getHeight(null));
        assertArrayEquals(new int[] {0xFF0000, 0x0000FF}, pixels(dot, 2, 1));
    }
}
