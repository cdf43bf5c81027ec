// Test page class standing for a class of an instance's class space, with members known by name.
package com.tarvex.math;

public class Vector3 {
    protected float x, y, z;
    public static int made;

    public Vector3() {
        ++made;
    }

    public float getX() {
        return x;
    }

    public void setVector(float x, float y, float z) {
        this.x = x;
        this.y = y;
        this.z = z;
    }

    public boolean same(Vector3 other) {
        return other != null && other.x == x && other.y == y && other.z == z;
    }
}
