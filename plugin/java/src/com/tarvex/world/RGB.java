// A colour of three float channels, each from 0 to 1.
package com.tarvex.world;

import java.awt.Color;

public class RGB {
    public float R;
    public float G;
    public float B;

    public RGB() {}

    public RGB(float r, float g, float b) {
        R = r;
        G = g;
        B = b;
    }

    /** Each channel of the colour divided by 255. */
    public RGB(Color color) {
        R = (float) (color.getRed() / 255.0);
        G = (float) (color.getGreen() / 255.0);
        B = (float) (color.getBlue() / 255.0);
    }
}
