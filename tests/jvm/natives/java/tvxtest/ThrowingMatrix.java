// Test page class: a Matrix4x4 that throws at element (2, 1), counting the elements asked for.
package tvxtest;

import com.tarvex.math.Matrix4x4;

public class ThrowingMatrix extends Matrix4x4 {
    public int asked;

    @Override
    public float getValue(int row, int column) {
        ++asked;
        if (row == 2 && column == 1) throw new IllegalStateException("getValue");
        return super.getValue(row, column);
    }

    @Override
    public void setValue(int row, int column, float value) {
        ++asked;
        if (row == 2 && column == 1) throw new IllegalStateException("setValue");
        super.setValue(row, column, value);
    }
}
