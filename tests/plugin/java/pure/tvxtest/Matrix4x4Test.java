// The matrix class: made all zero, row by row in and out, and its arithmetic and text.
package tvxtest;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;

import com.tarvex.math.Matrix4x4;

import org.junit.Test;

public class Matrix4x4Test {
    private static float[] counting() {
        float[] v = new float[16];
        for (int i = 0; i < 16; ++i) v[i] = i + 1;
        return v;
    }

    @Test
    public void aNewMatrixIsAllZeroNotTheIdentity() {
        assertArrayEquals(new float[16], new Matrix4x4().getMatrix(), 0);
        assertEquals(4, Matrix4x4.ROWS);
        assertEquals(4, Matrix4x4.COLUMNS);
    }

    @Test
    public void valuesAreRowByRow() {
        Matrix4x4 m = new Matrix4x4(counting());
        assertEquals(4, m.getValue(0, 3), 0);
        assertEquals(5, m.getValue(1, 0), 0);
        assertEquals(16, m.getValue(3, 3), 0);
        m.setValue(2, 1, -7);
        assertEquals(-7, m.getMatrix()[2 * 4 + 1], 0);
        assertArrayEquals(counting(), new Matrix4x4(counting()).getMatrix(), 0);
    }

    @Test
    public void copiesAreIndependent() {
        Matrix4x4 source = new Matrix4x4(counting());
        Matrix4x4 copy = new Matrix4x4(source);
        source.setValue(0, 0, 100);
        assertEquals(1, copy.getValue(0, 0), 0);
        Matrix4x4 set = new Matrix4x4();
        set.setMatrix(copy);
        copy.setValue(1, 1, 100);
        assertEquals(6, set.getValue(1, 1), 0);
        float[] values = counting();
        set.setMatrix(values);
        values[0] = 50;
        assertEquals(1, set.getValue(0, 0), 0);
    }

    @Test
    public void arithmetic() {
        Matrix4x4 m = new Matrix4x4(counting());
        m.add(new Matrix4x4(counting()));
        assertEquals(2, m.getValue(0, 0), 0);
        assertEquals(32, m.getValue(3, 3), 0);
        m.sub(new Matrix4x4(counting()));
        assertArrayEquals(counting(), m.getMatrix(), 0);
        m.mult(-0.5f);
        assertEquals(-0.5f, m.getValue(0, 0), 0);
        assertEquals(-8, m.getValue(3, 3), 0);
    }

    @Test
    public void transposeSwapsRowsAndColumns() {
        Matrix4x4 m = new Matrix4x4(counting());
        m.transpose();
        assertEquals(13, m.getValue(0, 3), 0);  // was (3, 0)
        assertEquals(4, m.getValue(3, 0), 0);   // was (0, 3)
        assertEquals(6, m.getValue(1, 1), 0);
        assertEquals(10, m.getValue(1, 2), 0);  // was (2, 1)
    }

    @Test
    public void identity() {
        Matrix4x4 m = new Matrix4x4(counting());
        m.identity();
        assertArrayEquals(new float[] {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, m.getMatrix(), 0);
    }

    @Test
    public void equality() {
        assertEquals(new Matrix4x4(counting()), new Matrix4x4(counting()));
        assertEquals(new Matrix4x4(counting()).hashCode(), new Matrix4x4(counting()).hashCode());
        Matrix4x4 other = new Matrix4x4(counting());
        other.setValue(3, 2, 0);
        assertNotEquals(new Matrix4x4(counting()), other);
    }

    @Test
    public void textShowsEachValueCutToFiveCharacters() {
        Matrix4x4 m = new Matrix4x4();
        m.setValue(0, 0, 1);              // "1.0"
        m.setValue(0, 1, 1.0f / 3);       // "0.33333334" -> "0.333"
        m.setValue(0, 2, -12345.678f);    // "-12345.678" -> "-1234"
        m.setValue(0, 3, 100000);         // "100000.0" -> "10000"
        m.setValue(1, 0, 1e10f);          // "1.0E10" -> "1.0E1"
        m.setValue(3, 3, -0.5f);          // "-0.5"
        String expected = "com.tarvex.math.Matrix4x4 {\n"
                + "1.0\t0.333\t-1234\t10000\n"
                + "1.0E1\t0.0\t0.0\t0.0\n"
                + "0.0\t0.0\t0.0\t0.0\n"
                + "0.0\t0.0\t0.0\t-0.5\n"
                + "}\n";
        assertEquals(expected, m.toString());
    }
}
