// The sample world's Java start class: through the viewer's Java API it paints a word onto the
// panel's checker texture with Java's drawing classes, then turns the green box for as long as
// the world runs.
package tvxsample;

import com.tarvex.Tarv;
import com.tarvex.world.TarvObject;
import com.tarvex.world.Texture;

import java.awt.Color;
import java.awt.Font;
import java.awt.Graphics;
import java.awt.Image;
import java.awt.image.PixelGrabber;

public class SampleStart implements Runnable {
    /** Radians the box turns each step, and the pause between steps. */
    private static final float TURN = 0.04f;
    private static final long STEP_MS = 40;

    @Override
    public void run() {
        try {
            paint(new Texture("checker"));
            TarvObject box = new TarvObject("green");
            while (!Thread.currentThread().isInterrupted()) {
                box.rotate(TarvObject.Y, TURN);
                Thread.sleep(STEP_MS);
            }
        } catch (InterruptedException | IllegalStateException e) {
            // The world or the instance has gone.
        }
    }

    private static void paint(Texture checker) {
        Image image = Tarv.createImage(checker.getWidth(), checker.getHeight());
        Graphics g = image.getGraphics();
        g.setColor(new Color(0xF0, 0xD0, 0x30));
        g.fillRect(0, 0, checker.getWidth(), checker.getHeight());
        g.setColor(new Color(0x20, 0x40, 0x90));
        g.drawRect(2, 2, checker.getWidth() - 5, checker.getHeight() - 5);
        g.setFont(new Font("fixed", Font.BOLD, 13));
        g.drawString("Java", checker.getWidth() / 2 - 4, checker.getHeight() / 2 + 4);
        // The panel shows the texture's first row at its bottom: the picture is turned over.
        int w = checker.getWidth();
        int h = checker.getHeight();
        int[] pixels = new int[w * h];
        try {
            new PixelGrabber(image, 0, 0, w, h, pixels, 0, w).grabPixels();
        } catch (InterruptedException e) {
            return;
        }
        int[] texels = new int[w * h];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) texels[y * w + x] = pixels[(h - 1 - y) * w + x] & 0xFFFFFF;
        checker.setTexture(texels);
    }
}
