// Test page class: a Vector3 whose getY and setVector throw.
package tvxtest;

import com.tarvex.math.Vector3;

public class ThrowingVector extends Vector3 {
    public String calls = "";

    @Override
    public float getX() {
        calls += "X";
        return 1;
    }

    @Override
    public float getY() {
        calls += "Y";
        throw new IllegalStateException("getY");
    }

    @Override
    public float getZ() {
        calls += "Z";
        return 3;
    }

    @Override
    public void setVector(float x, float y, float z) {
        throw new IllegalStateException("setVector");
    }
}
