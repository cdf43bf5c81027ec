// A mouse input device of the world: the pointer's position and buttons, and the cursor.
package com.tarvex.device;

import com.tarvex.Tarv;
import com.tarvex.TarvUtil;
import com.tarvex.world.Sprite;
import com.tarvex.world.SpriteUtil;

import java.awt.Point;

public class MouseDevice {
    public static final short NONE = 0;
    public static final short RIGHT = 1;
    public static final short LEFT = 2;
    public static final Sprite DEFAULT_CURSOR = null;

    private final TarvUtil cu;
    private final int reference;
    private boolean deleted;

    public MouseDevice() {
        cu = Tarv.getCU();
        if (cu == null) throw new IllegalStateException("No Tarv in this class space");
        reference = Device.getMouseDeviceReference(cu);
    }

    private MouseData fetch() {
        MouseData data = new MouseData();
        Device.getMouseData(cu, reference, data);
        return data;
    }

    public int getMouseXPosition() {
        return fetch().x;
    }

    public int getMouseYPosition() {
        return fetch().y;
    }

    public Point getMousePosition() {
        MouseData data = fetch();
        return new Point(data.x, data.y);
    }

    /** The buttons held: RIGHT, LEFT and the middle button (4) combined, NONE for none. */
    public short getMouseButtonState() {
        return fetch().status;
    }

    /** Shows the sprite as the world's cursor; DEFAULT_CURSOR (null) for the usual one. */
    public void setCursor(Sprite sprite) {
        SpriteUtil.setCursor(cu, sprite == null ? 0 : sprite.reference);
    }

    /** Takes the device out of the world. */
    @Override
    protected void finalize() throws Throwable {
        synchronized (this) {
            if (deleted) return;
            deleted = true;
        }
        try {
            Device.delMouseDeviceReference(cu, reference);
        } catch (RuntimeException e) {
            // The instance is gone, and its devices with it.
        }
        super.finalize();
    }
}
