// A texture that the world does not have yet is waited for: it is found once it appears.
package tvxtest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import com.tarvex.world.TarvEvent;
import com.tarvex.world.Texture;

import org.junit.Test;

public class LaterTextureTest {
    @Test
    public void aTextureThatAppearsAfterAShortWaitIsFound() {
        // Tells the harness to give a texture the name "later" some 300 ms from now.
        new TarvEvent("Quiet").activate();
        long start = System.nanoTime();
        Texture later = new Texture("later");
        long waited = (System.nanoTime() - start) / 1000000;
        assertEquals(2, later.getWidth());
        assertEquals(2, later.getHeight());
        assertTrue("waited " + waited + " ms", waited >= 250 && waited < 300000);
    }
}
