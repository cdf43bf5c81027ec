package com.tarvex.world;

import com.tarvex.math.Matrix4x4;
import com.tarvex.math.Vector3;

/**
 * The scene graph of a world for Java code: walking and rebuilding the tree of nodes, node
 * transforms in local or world space, visibility and the materials of meshes. Every native takes
 * the instance handle first and a node handle after it; a handle that is 0, stale, of another
 * world or of the wrong kind gives the native's default result and changes nothing.
 */
public final class NodeUtil {
    private NodeUtil() {
    }

    // ---- tree ----
    private static native int getFirstNode(int tarv);
    private static native void addChildToRoot(int tarv, int node);
    private static native int getType(int tarv, int node);
    private static native int getParent(int tarv, int node);
    private static native int getNextSibling(int tarv, int node);
    private static native int getFirstChild(int tarv, int node);
    private static native int getChildCount(int tarv, int node);
    private static native int getChildAt(int tarv, int node, int index);
    private static native void disconnect(int tarv, int node);
    private static native void addChild(int tarv, int parent, int child);

    // ---- names ----
    private static native void setName(int tarv, int node, String name);
    private static native String getName(int tarv, int node);

    // ---- transforms ----
    private static native void worldToNode(int tarv, int node, Matrix4x4 matrix);
    private static native void nodeToWorld(int tarv, int node, Matrix4x4 matrix);
    private static native void getNodePosition(int tarv, int node, Vector3 position, short space);
    private static native void setNodePosition(int tarv, int node, Vector3 position, short space);
    private static native void getNodeOrientation(int tarv, int node, Matrix4x4 matrix, short space);
    private static native void setNodeOrientation(int tarv, int node, Matrix4x4 matrix, short space);
    private static native void getNodeTransform(int tarv, int node, Matrix4x4 matrix, short space);
    private static native void setNodeTransform(int tarv, int node, Matrix4x4 matrix, short space);
    private static native void getMinVertexPosition(int tarv, int node, Vector3 position);
    private static native void getMaxVertexPosition(int tarv, int node, Vector3 position);

    // ---- visibility and feedback ----
    private static native boolean isVisible(int tarv, int node);
    private static native void setVisible(int tarv, int node, boolean visible);
    private static native boolean isBBVisible(int tarv, int node);
    private static native void setBBVisible(int tarv, int node, boolean visible);
    private static native void setInteractivityFeedbackStatus(int tarv, int node, boolean on);

    // ---- materials ----
    private static native int getMaterialCount(int tarv, int node);
    private static native void getMaterialAt(int tarv, int node, int index, MaterialData data);
    private static native void setMaterialAt(int tarv, int node, int index, MaterialData data, boolean unique,
                                             boolean allMaterials, byte aa);
    private static native void replaceTextureColor(int tarv, int node, RGB oldColor, RGB newColor, boolean family,
                                                   int tolerance);

    // ---- The public API: each method passes the instance handle of `cu` to the native of its name ----

    public static int getFirstNode(com.tarvex.TarvUtil cu) {
        return getFirstNode(cu.getTarv());
    }

    public static void addChildToRoot(com.tarvex.TarvUtil cu, int node) {
        addChildToRoot(cu.getTarv(), node);
    }

    /** 0 for a mesh, 1 for a camera, -1 for any other node. */
    public static int getType(com.tarvex.TarvUtil cu, int node) {
        return getType(cu.getTarv(), node);
    }

    public static int getParent(com.tarvex.TarvUtil cu, int node) {
        return getParent(cu.getTarv(), node);
    }

    public static int getNextSibling(com.tarvex.TarvUtil cu, int node) {
        return getNextSibling(cu.getTarv(), node);
    }

    public static int getFirstChild(com.tarvex.TarvUtil cu, int node) {
        return getFirstChild(cu.getTarv(), node);
    }

    public static int getChildCount(com.tarvex.TarvUtil cu, int node) {
        return getChildCount(cu.getTarv(), node);
    }

    public static int getChildAt(com.tarvex.TarvUtil cu, int node, int index) {
        return getChildAt(cu.getTarv(), node, index);
    }

    public static void disconnect(com.tarvex.TarvUtil cu, int node) {
        disconnect(cu.getTarv(), node);
    }

    public static void addChild(com.tarvex.TarvUtil cu, int parent, int child) {
        addChild(cu.getTarv(), parent, child);
    }

    public static void setName(com.tarvex.TarvUtil cu, int node, String name) {
        setName(cu.getTarv(), node, name);
    }

    public static String getName(com.tarvex.TarvUtil cu, int node) {
        return getName(cu.getTarv(), node);
    }

    public static void worldToNode(com.tarvex.TarvUtil cu, int node, Matrix4x4 matrix) {
        worldToNode(cu.getTarv(), node, matrix);
    }

    public static void nodeToWorld(com.tarvex.TarvUtil cu, int node, Matrix4x4 matrix) {
        nodeToWorld(cu.getTarv(), node, matrix);
    }

    public static void getNodePosition(com.tarvex.TarvUtil cu, int node, Vector3 position, short space) {
        getNodePosition(cu.getTarv(), node, position, space);
    }

    public static void setNodePosition(com.tarvex.TarvUtil cu, int node, Vector3 position, short space) {
        setNodePosition(cu.getTarv(), node, position, space);
    }

    public static void getNodeOrientation(com.tarvex.TarvUtil cu, int node, Matrix4x4 orientation, short space) {
        getNodeOrientation(cu.getTarv(), node, orientation, space);
    }

    public static void setNodeOrientation(com.tarvex.TarvUtil cu, int node, Matrix4x4 orientation, short space) {
        setNodeOrientation(cu.getTarv(), node, orientation, space);
    }

    public static void getNodeTransform(com.tarvex.TarvUtil cu, int node, Matrix4x4 transform, short space) {
        getNodeTransform(cu.getTarv(), node, transform, space);
    }

    public static void setNodeTransform(com.tarvex.TarvUtil cu, int node, Matrix4x4 transform, short space) {
        setNodeTransform(cu.getTarv(), node, transform, space);
    }

    public static void getMinVertexPosition(com.tarvex.TarvUtil cu, int node, Vector3 position) {
        getMinVertexPosition(cu.getTarv(), node, position);
    }

    public static void getMaxVertexPosition(com.tarvex.TarvUtil cu, int node, Vector3 position) {
        getMaxVertexPosition(cu.getTarv(), node, position);
    }

    public static boolean isVisible(com.tarvex.TarvUtil cu, int node) {
        return isVisible(cu.getTarv(), node);
    }

    public static void setVisible(com.tarvex.TarvUtil cu, int node, boolean visible) {
        setVisible(cu.getTarv(), node, visible);
    }

    public static boolean isBBVisible(com.tarvex.TarvUtil cu, int node) {
        return isBBVisible(cu.getTarv(), node);
    }

    public static void setBBVisible(com.tarvex.TarvUtil cu, int node, boolean visible) {
        setBBVisible(cu.getTarv(), node, visible);
    }

    public static void setInteractivityFeedbackStatus(com.tarvex.TarvUtil cu, int node, boolean on) {
        setInteractivityFeedbackStatus(cu.getTarv(), node, on);
    }

    public static int getMaterialCount(com.tarvex.TarvUtil cu, int node) {
        return getMaterialCount(cu.getTarv(), node);
    }

    public static void getMaterialAt(com.tarvex.TarvUtil cu, int node, int index, MaterialData data) {
        getMaterialAt(cu.getTarv(), node, index, data);
    }

    public static void setMaterialAt(com.tarvex.TarvUtil cu, int node, int index, MaterialData data, boolean unique,
                                     boolean allMaterials, byte aa) {
        setMaterialAt(cu.getTarv(), node, index, data, unique, allMaterials, aa);
    }

    public static void replaceTextureColor(com.tarvex.TarvUtil cu, int node, RGB oldColor, RGB newColor, boolean flag,
                                           int tolerance) {
        replaceTextureColor(cu.getTarv(), node, oldColor, newColor, flag, tolerance);
    }
}
