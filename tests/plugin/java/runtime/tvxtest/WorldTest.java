// Sub-worlds: named at once, unknown names, and an unloaded world refusing every call.
package tvxtest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.fail;

import com.tarvex.world.NameNotFoundException;
import com.tarvex.world.World;

import org.junit.Test;

public class WorldTest {
    @Test
    public void anUnknownWorldThrowsWithItsName() {
        try {
            World.getWorld("NoWorld");
            fail("NoWorld found");
        } catch (NameNotFoundException e) {
            assertEquals("NoWorld", e.getMessage());
        }
    }

    @Test
    public void aWorldWithoutUrlIsRefused() {
        try {
            World.loadWorld(null, "Nothing", null);
            fail("a world without url");
        } catch (IllegalStateException e) {
            // expected
        }
    }

    @Test
    public void aRequestedWorldIsFoundByNameUntilUnloaded() {
        World w = World.loadWorld("http://example.invalid/sub.zo", "Sub", null);
        World.getWorld("Sub");
        // Not merged yet: nothing of it has a name in the running world.
        assertEquals(null, w.getTextureName("t"));
        w.unloadWorld();
        for (int call = 0; call < 4; ++call) {
            try {
                if (call == 0) w.unloadWorld();
                else if (call == 1) w.setVisible(true);
                else if (call == 2) w.isVisible();
                else w.getEventName("e");
                fail("call " + call + " on an unloaded world");
            } catch (IllegalStateException e) {
                // expected
            }
        }
        try {
            World.getWorld("Sub");
            fail("Sub found after unloading");
        } catch (NameNotFoundException e) {
            assertEquals("Sub", e.getMessage());
        }
    }
}
