// Test page class: a Vector3 that records which of its methods the viewer calls, in order.
package tvxtest;

import com.tarvex.math.Vector3;

public class RecordingVector extends Vector3 {
    public String calls = "";
    public int sets;

    public RecordingVector(float x, float y, float z) {
        super(x, y, z);
    }

    @Override
    public float getX() {
        calls += "X";
        return super.getX();
    }

    @Override
    public float getY() {
        calls += "Y";
        return super.getY();
    }

    @Override
    public float getZ() {
        calls += "Z";
        return super.getZ();
    }

    @Override
    public void setVector(float x, float y, float z) {
        ++sets;
        super.setVector(x, y, z);
    }
}
