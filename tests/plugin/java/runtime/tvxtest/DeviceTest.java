// Mouse devices and sprite cursors.
package tvxtest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertTrue;

import com.tarvex.device.MouseDevice;
import com.tarvex.world.Sprite;

import org.junit.Test;

public class DeviceTest {
    @Test
    public void aNewMouseDeviceSeesNoButtons() {
        MouseDevice m = new MouseDevice();
        assertEquals(MouseDevice.NONE, m.getMouseButtonState());
        assertNotNull(m.getMousePosition());
        assertEquals(m.getMouseXPosition(), m.getMousePosition().x);
    }

    @Test
    public void spritesByName() {
        assertTrue(Sprite.getSprite("Arrow").reference != 0);
        assertTrue(Sprite.getSprite("Hand").reference != 0);
        assertTrue(Sprite.getSprite("Arrow").reference != Sprite.getSprite("Hand").reference);
        assertEquals(0, Sprite.getSprite("NoSprite").reference);
        MouseDevice m = new MouseDevice();
        m.setCursor(Sprite.getSprite("Arrow"));
        m.setCursor(MouseDevice.DEFAULT_CURSOR);
    }
}
