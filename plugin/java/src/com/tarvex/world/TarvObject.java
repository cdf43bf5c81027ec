// A mesh object of the world: moved, turned, shown, hidden and recoloured.
package com.tarvex.world;

import com.tarvex.math.Vector3;

import java.awt.Color;

public class TarvObject extends Node {
    public static final int X = 0;
    public static final int Y = 1;
    public static final int Z = 2;
    public static final byte AA_DEFAULT = 0;
    public static final byte AA_IGNORE = 1;

    TarvObject(int reference) {
        super(reference);
    }

    public TarvObject(String name) {
        super(lookup(name));
    }

    private static int lookup(String name) {
        int reference = util().getObjectReference(name);
        if (reference == 0) throw new NameNotFoundException(name);
        return reference;
    }

    private static void checkAxis(int axis) {
        if (axis != X && axis != Y && axis != Z) throw new IllegalArgumentException("Undefined axis");
    }

    private static int handle(TarvEvent event) {
        return event == null ? 0 : event.event;
    }

    // ---- rotate: at once, or over `duration` seconds, optionally signalling an event at the end

    public void rotate(int axis, float angle) {
        rotate(axis, angle, 0.0);
    }

    public void rotate(int axis, float angle, double duration) {
        rotate(axis, angle, duration, false);
    }

    public void rotate(int axis, float angle, double duration, TarvEvent event) {
        checkAxis(axis);
        util().rotate(reference, axis, angle, duration, false, handle(event));
    }

    public void rotate(int axis, float angle, double duration, boolean flag) {
        checkAxis(axis);
        util().rotate(reference, axis, angle, duration, flag, 0);
    }

    // ---- scale: accepted and checked, but objects keep their size

    public void scale(int axis, float factor) {
        scale(axis, factor, 0.0);
    }

    public void scale(int axis, float factor, double duration) {
        scale(axis, factor, duration, false);
    }

    public void scale(int axis, float factor, double duration, TarvEvent event) {
        checkAxis(axis);
        util().scale(reference, axis, factor, duration, false, handle(event));
    }

    public void scale(int axis, float factor, double duration, boolean flag) {
        checkAxis(axis);
        util().scale(reference, axis, factor, duration, flag, 0);
    }

    // ---- translate

    public void translate(float x, float y, float z) {
        translate(x, y, z, 0.0);
    }

    public void translate(float x, float y, float z, double duration) {
        translate(x, y, z, duration, false);
    }

    public void translate(float x, float y, float z, double duration, TarvEvent event) {
        util().translate(reference, x, y, z, duration, false, handle(event));
    }

    public void translate(float x, float y, float z, double duration, boolean flag) {
        util().translate(reference, x, y, z, duration, flag, 0);
    }

    public void stopRotation() {
        util().stopRotation(reference);
    }

    public void stopScaling() {
        util().stopScaling(reference);
    }

    public void stopTranslation() {
        util().stopTranslation(reference);
    }

    // ---- mesh

    public Vector3 getMinVertexPosition() {
        Vector3 v = new Vector3();
        NodeUtil.getMinVertexPosition(util(), reference, v);
        return v;
    }

    public Vector3 getMaxVertexPosition() {
        Vector3 v = new Vector3();
        NodeUtil.getMaxVertexPosition(util(), reference, v);
        return v;
    }

    public void setVisible(boolean visible) {
        NodeUtil.setVisible(util(), reference, visible);
    }

    public boolean isVisible() {
        return NodeUtil.isVisible(util(), reference);
    }

    public void setBoundingBoxVisible(boolean visible) {
        NodeUtil.setBBVisible(util(), reference, visible);
    }

    public boolean isBoundingBoxVisible() {
        return NodeUtil.isBBVisible(util(), reference);
    }

    public void setInteractivityFeedbackStatus(boolean on) {
        NodeUtil.setInteractivityFeedbackStatus(util(), reference, on);
    }

    // ---- materials

    public int getMaterialCount() {
        return NodeUtil.getMaterialCount(util(), reference);
    }

    /** A copy of the object's material `index`; left at zero when there is none. */
    public Material getMaterialAt(int index) {
        Material material = new Material(false);
        NodeUtil.getMaterialAt(util(), reference, index, material.data);
        return material;
    }

    public void setMaterialAt(int index, Material material, boolean unique, boolean allMaterials) {
        setMaterialAt(index, material, unique, allMaterials, AA_DEFAULT);
    }

    /** Writes every value of `material` that is not UNCHANGED. */
    public void setMaterialAt(int index, Material material, boolean unique, boolean allMaterials, byte aa) {
        NodeUtil.setMaterialAt(util(), reference, index, material.data, unique, allMaterials, aa);
    }

    public void replaceTextureColor(RGB oldColor, RGB newColor, boolean flag) {
        replaceTextureColor(oldColor, newColor, flag, 0);
    }

    /** Texels whose channels each lie within `tolerance` of the old colour take the new one. */
    public void replaceTextureColor(RGB oldColor, RGB newColor, boolean flag, int tolerance) {
        NodeUtil.replaceTextureColor(util(), reference, oldColor, newColor, flag, tolerance);
    }

    public void replaceTextureColor(Color oldColor, Color newColor, boolean flag) {
        replaceTextureColor(new RGB(oldColor), new RGB(newColor), flag, 0);
    }

    public void replaceTextureColor(Color oldColor, Color newColor, boolean flag, int tolerance) {
        replaceTextureColor(new RGB(oldColor), new RGB(newColor), flag, tolerance);
    }
}
