// A sprite bank of the world, usable as the cursor.
package com.tarvex.world;

public class Sprite {
    public int reference;

    private Sprite(int reference) {
        this.reference = reference;
    }

    /** The world's sprite bank of that name; its reference is 0 when there is none. */
    public static Sprite getSprite(String name) {
        return new Sprite(SpriteUtil.getSpriteRef(Node.util(), name));
    }
}
