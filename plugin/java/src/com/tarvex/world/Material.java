// A material's values for reading and writing a mesh object's materials; UNCHANGED marks what a
// write leaves as it is.
package com.tarvex.world;

import java.awt.Color;

public class Material {
    public static final float UNCHANGED = 1000.0f;
    public static final int RM_UNCHANGED = -1;
    public static final int RM_CONSTANTSHADING = 2;
    public static final int RM_FLATSHADING = 3;
    public static final int RM_GOURADSHADING = 4;
    public static final int RM_PHONGSHADING = 5;

    final MaterialData data = new MaterialData();

    /** With `unchanged`, every value is UNCHANGED and the render method RM_UNCHANGED. */
    public Material(boolean unchanged) {
        if (!unchanged) return;
        float u = UNCHANGED;
        data.setMaterialConstants(RM_UNCHANGED, u, u, u, u, u, u, u, u, u, u, u);
        data.SetAmbient(u, u, u);
        data.SetDiffuse(u, u, u);
        data.SetSpecular(u, u, u);
    }

    private static float checked(float value) {
        if (value != UNCHANGED && !(value >= 0.0f && value <= 1.0f))
            throw new IllegalArgumentException("Parameter outside of expected range");
        return value;
    }

    public void setRenderMethod(int method) {
        if (method != RM_UNCHANGED && (method < RM_CONSTANTSHADING || method > RM_PHONGSHADING))
            throw new IllegalArgumentException("unknown render method");
        data.renderMethod = method;
    }

    public int getRenderMethod() {
        return data.renderMethod;
    }

    // ---- colours

    public void setAmbient(Color c) {
        setAmbient(new RGB(c));
    }

    public void setAmbient(float r, float g, float b) {
        data.SetAmbient(r, g, b);
    }

    public void setAmbient(RGB c) {
        data.SetAmbient(c.R, c.G, c.B);
    }

    public RGB getAmbient() {
        return data.ambient;
    }

    public void setDiffuse(Color c) {
        setDiffuse(new RGB(c));
    }

    public void setDiffuse(float r, float g, float b) {
        data.SetDiffuse(r, g, b);
    }

    public void setDiffuse(RGB c) {
        data.SetDiffuse(c.R, c.G, c.B);
    }

    public RGB getDiffuse() {
        return data.diffuse;
    }

    public void setSpecular(Color c) {
        setSpecular(new RGB(c));
    }

    public void setSpecular(float r, float g, float b) {
        data.SetSpecular(r, g, b);
    }

    public void setSpecular(RGB c) {
        data.SetSpecular(c.R, c.G, c.B);
    }

    public RGB getSpecular() {
        return data.specular;
    }

    // ---- values within 0..1, or UNCHANGED

    public void setSmoothness(float value) {
        data.smoothness = checked(value);
    }

    public float getSmoothness() {
        return data.smoothness;
    }

    public void setTransparancy(float value) {
        data.transparancy = checked(value);
    }

    public float getTransparancy() {
        return data.transparancy;
    }

    public void setBump(float value) {
        data.bump = checked(value);
    }

    public float getBump() {
        return data.bump;
    }

    public void setReflection(float value) {
        data.reflection = checked(value);
    }

    public float getReflection() {
        return data.reflection;
    }

    public void setSelfIllumination(float value) {
        data.selfIllum = checked(value);
    }

    public float getSelfIllumination() {
        return data.selfIllum;
    }

    public void setRefraction(float value) {
        data.refraction = checked(value);
    }

    public float getRefraction() {
        return data.refraction;
    }

    public void setSmoothAngle(float value) {
        data.smoothAngle = checked(value);
    }

    public float getSmoothAngle() {
        return data.smoothAngle;
    }
}
