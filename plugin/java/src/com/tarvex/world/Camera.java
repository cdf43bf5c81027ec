// A camera node of the world.
package com.tarvex.world;

public class Camera extends Node {
    Camera(int reference) {
        super(reference);
    }

    public Camera(String name) {
        super(lookup(name));
    }

    private static int lookup(String name) {
        int reference = util().getCameraReference(name);
        if (reference == 0) throw new NameNotFoundException(name);
        return reference;
    }

    /** The world's first window looks through this camera. */
    public void setAsActive() {
        util().setAsActive(reference);
    }
}
