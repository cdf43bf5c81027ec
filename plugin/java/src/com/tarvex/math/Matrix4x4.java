// A 4 x 4 matrix of floats, row by row; all zero when made.
package com.tarvex.math;

import java.util.Arrays;

public class Matrix4x4 {
    public static final int ROWS = 4;
    public static final int COLUMNS = 4;
    /** Characters of each value that toString prints. */
    private static final int VALUE_CHARS = 5;

    protected float[][] m = new float[ROWS][COLUMNS];

    public Matrix4x4() {}

    public Matrix4x4(Matrix4x4 other) {
        copy(other);
    }

    /** From 16 values, row by row. */
    public Matrix4x4(float[] values) {
        copy(values);
    }

    public void setMatrix(Matrix4x4 other) {
        copy(other);
    }

    public void setMatrix(float[] values) {
        copy(values);
    }

    private void copy(Matrix4x4 other) {
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLUMNS; ++c) m[r][c] = other.m[r][c];
    }

    private void copy(float[] values) {
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLUMNS; ++c) m[r][c] = values[r * COLUMNS + c];
    }

    /** The 16 values, row by row. */
    public float[] getMatrix() {
        float[] values = new float[ROWS * COLUMNS];
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLUMNS; ++c) values[r * COLUMNS + c] = m[r][c];
        return values;
    }

    public void setValue(int row, int column, float value) {
        m[row][column] = value;
    }

    public float getValue(int row, int column) {
        return m[row][column];
    }

    public void add(Matrix4x4 other) {
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLUMNS; ++c) m[r][c] += other.m[r][c];
    }

    public void sub(Matrix4x4 other) {
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLUMNS; ++c) m[r][c] -= other.m[r][c];
    }

    public void mult(float f) {
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLUMNS; ++c) m[r][c] *= f;
    }

    public void transpose() {
        for (int r = 0; r < ROWS; ++r)
            for (int c = r + 1; c < COLUMNS; ++c) {
                float t = m[r][c];
                m[r][c] = m[c][r];
                m[c][r] = t;
            }
    }

    public void identity() {
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLUMNS; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
    }

    @Override
    public boolean equals(Object other) {
        if (!(other instanceof Matrix4x4)) return false;
        Matrix4x4 o = (Matrix4x4) other;
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLUMNS; ++c)
                if (m[r][c] != o.m[r][c]) return false;
        return true;
    }

    @Override
    public int hashCode() {
        float[] values = getMatrix();
        for (int i = 0; i < values.length; ++i)
            if (values[i] == 0.0f) values[i] = 0.0f;  // -0 and 0 are equal
        return Arrays.hashCode(values);
    }

    /** The class name, then each row as tab-separated values cut to five characters each. */
    @Override
    public String toString() {
        StringBuilder text = new StringBuilder(getClass().getName()).append(" {\n");
        for (int r = 0; r < ROWS; ++r) {
            for (int c = 0; c < COLUMNS; ++c) {
                if (c > 0) text.append('\t');
                String value = String.valueOf(m[r][c]);
                text.append(value, 0, Math.min(value.length(), VALUE_CHARS));
            }
            text.append('\n');
        }
        return text.append("}\n").toString();
    }
}
