// A vector of three floats with the usual arithmetic.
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

    /** From the first three elements. */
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

    public void setVector(float[] v) {
        setVector(v[0], v[1], v[2]);
    }

    public void setVector(Vector3 v) {
        setVector(v.x, v.y, v.z);
    }

    public void setX(float x) {
        this.x = x;
    }

    public void setY(float y) {
        this.y = y;
    }

    public void setZ(float z) {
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

    /** this += v */
    public void add(Vector3 v) {
        add(this, v);
    }

    /** this = a + b */
    public void add(Vector3 a, Vector3 b) {
        setVector(a.x + b.x, a.y + b.y, a.z + b.z);
    }

    /** this -= v */
    public void sub(Vector3 v) {
        sub(this, v);
    }

    /** this = a - b */
    public void sub(Vector3 a, Vector3 b) {
        setVector(a.x - b.x, a.y - b.y, a.z - b.z);
    }

    public void div(float f) {
        div(this, f);
    }

    /** this = v / f */
    public void div(Vector3 v, float f) {
        setVector(v.x / f, v.y / f, v.z / f);
    }

    public void mult(float f) {
        mult(this, f);
    }

    /** this = v * f */
    public void mult(Vector3 v, float f) {
        setVector(v.x * f, v.y * f, v.z * f);
    }

    /** this = this x v */
    public void cross(Vector3 v) {
        cross(this, v);
    }

    /** this = a x b; either may be this. */
    public void cross(Vector3 a, Vector3 b) {
        setVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }

    public float dot(Vector3 v) {
        return dot(this, v);
    }

    public float dot(Vector3 a, Vector3 b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }

    public float length() {
        return (float) Math.sqrt(dot(this, this));
    }

    /** Divides by the length. */
    public void normalize() {
        div(length());
    }

    /** this = v divided by its length */
    public void normalize(Vector3 v) {
        div(v, v.length());
    }

    /** The angle to v in radians; the cosine is held within -1..1 against rounding. */
    public float angle(Vector3 v) {
        double cos = dot(v) / ((double) length() * v.length());
        return (float) Math.acos(Math.max(-1.0, Math.min(1.0, cos)));
    }

    @Override
    public boolean equals(Object other) {
        if (!(other instanceof Vector3)) return false;
        Vector3 v = (Vector3) other;
        return x == v.x && y == v.y && z == v.z;
    }

    @Override
    public int hashCode() {
        return (bits(x) * 31 + bits(y)) * 31 + bits(z);
    }

    // Equal values hash alike: -0 and 0 are equal.
    private static int bits(float f) {
        return f == 0.0f ? 0 : Float.floatToIntBits(f);
    }

    @Override
    public String toString() {
        return "[x=" + x + ", y=" + y + ", z=" + z + "]";
    }
}
