// A 4 x 4 matrix of floats, row by row; all zero when made, not the identity.
package com.tarvex.math;

public class Matrix4x4 {
    public static final int ROWS = 4;
    public static final int COLUMNS = 4;

    protected float[][] m = new float[ROWS][COLUMNS];

    public Matrix4x4() {}

    public Matrix4x4(Matrix4x4 other) {
        for (int i = 0; i < ROWS; ++i)
            for (int j = 0; j < COLUMNS; ++j) m[i][j] = other.m[i][j];
    }

    /** Sixteen values, row by row. */
    public Matrix4x4(float[] values) {
        for (int i = 0; i < ROWS; ++i)
            for (int j = 0; j < COLUMNS; ++j) m[i][j] = values[i * COLUMNS + j];
    }

    public void setValue(int row, int column, float value) {
        m[row][column] = value;
    }

    public float getValue(int row, int column) {
        return m[row][column];
    }
}
