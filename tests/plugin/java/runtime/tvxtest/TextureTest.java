// Textures, resources and the drawing classes: texels read and written, colours replaced, and a
// texture image painted with Java's drawing calls copied into a texture.
package tvxtest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import com.tarvex.Tarv;
import com.tarvex.TextureImage;
import com.tarvex.world.RGB;
import com.tarvex.world.Resource;
import com.tarvex.world.Texture;

import java.awt.Color;
import java.awt.Graphics;
import java.awt.Image;
import java.awt.image.BufferedImage;

import org.junit.Test;

public class TextureTest {
    // The texels of "sign" as the world file gives them, row by row.
    private static final int[] SIGN = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0x010203, 0x010203, 0x010203, 0x010203};

    private static int[] rgb(int[] texels) {
        int[] out = new int[texels.length];
        for (int i = 0; i < texels.length; ++i) out[i] = texels[i] & 0xFFFFFF;
        return out;
    }

    @Test
    public void aTextureKeepsItsNameAndSize() {
        Texture t = new Texture("sign");
        assertEquals("sign", t.getName());
        assertEquals(4, t.getWidth());
        assertEquals(2, t.getHeight());
    }

    @Test
    public void texelsReadAndWritten() {
        Texture t = new Texture("sign");
        assertArrayEquals(SIGN, rgb(t.getTexture()));
        int[] stripes = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0, 0x0A0A0A, 0x0B0000, 0};
        t.setTexture(stripes);
        try {
            assertArrayEquals(stripes, rgb(t.getTexture()));
        } finally {
            t.setTexture(SIGN);
        }
    }

    @Test
    public void coloursReplacedWithinTheTolerance() {
        Texture t = new Texture("sign");
        int[] texels = {0, 0x0A0A0A, 0x0B0000, 0x0A0B0A, 0xFFFFFF, 0, 0, 0};
        try {
            t.setTexture(texels);
            t.replaceColor(new RGB(0, 0, 0), new RGB(1, 0, 1));
            assertArrayEquals(new int[] {0xFF00FF, 0x0A0A0A, 0x0B0000, 0x0A0B0A, 0xFFFFFF, 0xFF00FF, 0xFF00FF, 0xFF00FF},
                              rgb(t.getTexture()));
            t.setTexture(texels);
            // Each channel within 10 of black.
            t.replaceColor(Color.black, Color.white, 10);
            assertArrayEquals(new int[] {0xFFFFFF, 0xFFFFFF, 0x0B0000, 0x0A0B0A, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
                              rgb(t.getTexture()));
        } finally {
            t.setTexture(SIGN);
        }
    }

    @Test
    public void onlyTextureImagesCanTakeATexture() {
        Texture t = new Texture("sign");
        try {
            t.getTexture(new BufferedImage(4, 2, BufferedImage.TYPE_INT_RGB));
            fail("a foreign image was taken");
        } catch (RuntimeException e) {
            assertEquals("Image must be instance of class com.tarvex.TextureImage", e.getMessage());
        }
    }

    @Test
    public void aPaintedImageBecomesTheTexture() {
        Texture t = new Texture("sign");
        Image image = Tarv.createImage(4, 2);
        assertTrue(image instanceof TextureImage);
        assertEquals(4, image.getWidth(null));
        assertEquals(2, image.getHeight(null));
        Graphics g = image.getGraphics();
        try {
            g.setColor(Color.red);
            g.fillRect(0, 0, 4, 2);
            g.translate(2, 0);
            g.setColor(Color.blue);
            g.fillRect(1, 0, 4, 2);
            assertEquals(Color.blue, g.getColor());
            t.setTexture(image);
            int[] got = rgb(t.getTexture());
            assertEquals(0xFF0000, got[0]);
            assertEquals(0xFF0000, got[4]);
            assertEquals(0x0000FF, got[3]);
            assertEquals(0x0000FF, got[7]);
        } finally {
            t.setTexture(SIGN);
        }
    }

    @Test
    public void unsupportedDrawingThrowsWithItsText() {
        Graphics g = Tarv.createImage(4, 2).getGraphics();
        String[] texts = {
            "setXORMode() : not implemented in this version.", "drawRoundRect() : not implemented in this version.",
            "fillRoundRect() : not implemented in this version.", "drawOval() : not implemented in this version.",
            "fillOval() : not implemented in this version.", "drawArc() : not implemented in this version.",
            "fillArc() : not implemented in this version.", "fillPolygon() : not implemented in this version.",
            "drawImage() : not implemented in this version.",
        };
        for (int i = 0; i < texts.length; ++i) {
            try {
                switch (i) {
                    case 0: g.setXORMode(Color.white); break;
                    case 1: g.drawRoundRect(0, 0, 2, 2, 1, 1); break;
                    case 2: g.fillRoundRect(0, 0, 2, 2, 1, 1); break;
                    case 3: g.drawOval(0, 0, 2, 2); break;
                    case 4: g.fillOval(0, 0, 2, 2); break;
                    case 5: g.drawArc(0, 0, 2, 2, 0, 90); break;
                    case 6: g.fillArc(0, 0, 2, 2, 0, 90); break;
                    case 7: g.fillPolygon(new int[] {0, 1, 2}, new int[] {0, 1, 0}, 3); break;
                    default: g.drawImage(Tarv.createImage(1, 1), 0, 0, 2, 2, null); break;
                }
                fail(texts[i]);
            } catch (IllegalAccessError e) {
                assertEquals(texts[i], e.getMessage());
            }
        }
    }

    @Test
    public void theResourceBytes() {
        assertArrayEquals(new byte[] {'h', 'e', 'l', 'l', 'o'}, new Resource("note.txt").getResource());
    }
}
