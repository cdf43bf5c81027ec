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
}
