// A vector of three floats.
package com.tarvex.math;

public class Vector3 {
    protected float x;
    protected float y;
    protected float z;

    public Vector3() {}

    public Vector3(float x, float y, float z) {
        this.x = x;
        this.y = y;
        this.z = z;
    }

    /** The first three elements of the array. */
    public Vector3(float[] v) {
        this(v[0], v[1], v[2]);
    }

    public Vector3(Vector3 v) {
        this(v.x, v.y, v.z);
    }

    public void setVector(float x, float y, float z) {
        this.x = x;
        this.y = y;
        this.z = z;
    }

    public float getX() {
        return x;
    }

    public float getY() {
        return y;
    }

    public float getZ() {
        return z;
    }
}
