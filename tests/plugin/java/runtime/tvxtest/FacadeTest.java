// The facade: one per class space, and the page-level services.
package tvxtest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import com.tarvex.Tarv;
import com.tarvex.TarvexMain;
import com.tarvex.world.Texture;

import java.net.MalformedURLException;
import java.net.URL;

import org.junit.Test;

public class FacadeTest {
    @Test
    public void aSecondFacadeInOneClassSpaceIsRefused() {
        TarvexMain main = new TarvexMain() {
            @Override
            public int getTarv() {
                return 0;
            }
        };
        try {
            new Tarv(main);
            fail("a second Tarv was made");
        } catch (RuntimeException e) {
            assertEquals("Can't create instance", e.getMessage());
        }
        assertNotNull(Tarv.getCU());
        assertSame(Tarv.getCU(), Api.cu());
    }

    @Test
    public void theInstanceIsLoaded() {
        assertTrue(Tarv.isLoaded());
        assertTrue(Api.cu().isLoaded());
    }

    @Test
    public void theInstanceHandleIsNotZero() {
        assertTrue(Api.cu().getTarv() != 0);
    }

    @Test
    public void pageServicesTakeTheirCalls() throws MalformedURLException {
        Tarv.stopBlitting();
        Tarv.stopBlitting();
        Tarv.resumeBlitting();
        Tarv.resumeBlitting();
        Tarv.showDocument(new URL("http://example.invalid/page.html"));
        Tarv.showDocument(new URL("http://example.invalid/other.html"), "_blank");
        Tarv.setBackground(new Texture("sign"), 0);
        Api.cu().sendMessage("from Java");
        assertTrue(Tarv.isLoaded());
    }
}
