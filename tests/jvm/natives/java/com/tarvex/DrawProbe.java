// Test page class in the viewer's package, so that it reaches the drawing natives as the viewer's
// own drawing classes do: text drawn while Java starts it (on the start thread, after the test
// opens the latch) and from a world event (on the GUI thread).
package com.tarvex;

import tvxtest.DrawParams;
import tvxtest.Latch;

public class DrawProbe {
    public DrawProbe() throws InterruptedException {
        Latch.await(20000);
        SurfaceGfx.drawString(DrawParams.tarv, DrawParams.graphics, "Start", DrawParams.x, DrawParams.y);
    }

    public static void draw(String text) {
        SurfaceGfx.drawString(DrawParams.tarv, DrawParams.graphics, text, DrawParams.x, DrawParams.y);
    }
}
