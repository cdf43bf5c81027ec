// The values of one material as the natives read and write them.
package com.tarvex.world;

public class MaterialData {
    public int renderMethod;
    public RGB ambient;
    public RGB diffuse;
    public RGB specular;
    public float kA;
    public float kD;
    public float kS;
    public float smoothness;
    public float transparancy;
    public float texOpacity;
    public float bump;
    public float reflection;
    public float selfIllum;
    public float refraction;
    public float smoothAngle;

    public MaterialData() {
        ambient = new RGB();
        diffuse = new RGB();
        specular = new RGB();
    }

    public void SetAmbient(float r, float g, float b) {
        ambient.R = r;
        ambient.G = g;
        ambient.B = b;
    }

    public void SetDiffuse(float r, float g, float b) {
        diffuse.R = r;
        diffuse.G = g;
        diffuse.B = b;
    }

    public void SetSpecular(float r, float g, float b) {
        specular.R = r;
        specular.G = g;
        specular.B = b;
    }

    /** The render method, then the eleven floats in the order of the fields. */
    public void setMaterialConstants(int renderMethod, float kA, float kD, float kS, float smoothness,
            float transparancy, float texOpacity, float bump, float reflection, float selfIllum, float refraction,
            float smoothAngle) {
        this.renderMethod = renderMethod;
        this.kA = kA;
        this.kD = kD;
        this.kS = kS;
        this.smoothness = smoothness;
        this.transparancy = transparancy;
        this.texOpacity = texOpacity;
        this.bump = bump;
        this.reflection = reflection;
        this.selfIllum = selfIllum;
        this.refraction = refraction;
        this.smoothAngle = smoothAngle;
    }
}
