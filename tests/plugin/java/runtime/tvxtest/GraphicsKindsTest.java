// Both kinds of drawing context work, whichever the version rule picks: each draws, and each
// walks a styled text to its end without drawing it.
package tvxtest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import com.tarvex.SurfaceGfx;
import com.tarvex.TextureGraphics;
import com.tarvex.TextureGraphics1;
import com.tarvex.TextureGraphics2;
import com.tarvex.TextureImage;
import com.tarvex.Tarv;

import java.awt.Color;
import java.awt.Graphics;
import java.awt.image.PixelGrabber;
import java.text.AttributedCharacterIterator;
import java.text.AttributedString;

import org.junit.Test;

public class GraphicsKindsTest {
    static final class Older extends TextureGraphics1 {
        Older(TextureImage image, int graphics) {
            super(image, graphics);
        }
    }

    static final class Newer extends TextureGraphics2 {
        Newer(TextureImage image, int graphics) {
            super(image, graphics);
        }
    }

    private static int[] pixels(TextureImage image) throws InterruptedException {
        int[] out = new int[4];
        assertTrue(new PixelGrabber(image, 0, 0, 2, 2, out, 0, 2).grabPixels(5000));
        for (int i = 0; i < out.length; ++i) out[i] &= 0xFFFFFF;
        return out;
    }

    @Test
    public void bothKindsDrawAndLeaveStyledTextUndrawn() throws InterruptedException {
        for (int kind = 0; kind < 2; ++kind) {
            TextureImage image = (TextureImage) Tarv.createImage(2, 2);
            int handle = SurfaceGfx.getGraphics(Api.cu(), image.getID());
            assertTrue(handle != 0);
            TextureGraphics g = kind == 0 ? new Older(image, handle) : new Newer(image, handle);
            g.setColor(Color.green);
            g.fillRect(0, 0, 2, 2);
            AttributedCharacterIterator text = new AttributedString("styled").getIterator();
            g.drawString(text, 0, 1);
            assertEquals("kind " + kind, text.getEndIndex(), text.getIndex());
            assertArrayEquals("kind " + kind, new int[] {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00}, pixels(image));
        }
        // The image's own contexts are of the kind the rule picked for this runtime.
        Graphics own = Tarv.createImage(1, 1).getGraphics();
        assertTrue(own instanceof TextureGraphics1 || own instanceof TextureGraphics2);
    }
}
