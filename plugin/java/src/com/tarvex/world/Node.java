// A node of the world's scene graph.
package com.tarvex.world;

import com.tarvex.Tarv;
import com.tarvex.TarvUtil;
import com.tarvex.math.Matrix4x4;
import com.tarvex.math.Vector3;

public class Node {
    public static final short LOCAL = 0;
    public static final short WORLD = 1;

    protected int reference;

    Node(int reference) {
        this.reference = reference;
    }

    /** The utility object of this class space. */
    static TarvUtil util() {
        TarvUtil u = Tarv.getCU();
        if (u == null) throw new IllegalStateException("No Tarv in this class space");
        return u;
    }

    /** The object for a node handle, of the class its type names; null for 0. */
    static Node make(TarvUtil cu, int handle) {
        if (handle == 0) return null;
        switch (NodeUtil.getType(cu, handle)) {
            case 0:
                return new TarvObject(handle);
            case 1:
                return new Camera(handle);
            default:
                return new Node(handle);
        }
    }

    public Vector3 getPosition(short space) {
        Vector3 v = new Vector3();
        NodeUtil.getNodePosition(util(), reference, v, space);
        return v;
    }

    public void setPosition(short space, Vector3 position) {
        NodeUtil.setNodePosition(util(), reference, position, space);
    }

    public Matrix4x4 getOrientation(short space) {
        Matrix4x4 m = new Matrix4x4();
        NodeUtil.getNodeOrientation(util(), reference, m, space);
        return m;
    }

    public void setOrientation(short space, Matrix4x4 orientation) {
        NodeUtil.setNodeOrientation(util(), reference, orientation, space);
    }

    public Matrix4x4 getTransform(short space) {
        Matrix4x4 m = new Matrix4x4();
        NodeUtil.getNodeTransform(util(), reference, m, space);
        return m;
    }

    public void setTransform(short space, Matrix4x4 transform) {
        NodeUtil.setNodeTransform(util(), reference, transform, space);
    }

    /** A copy of the matrix taken from world space into this node's space. */
    public Matrix4x4 worldToNode(Matrix4x4 matrix) {
        Matrix4x4 m = new Matrix4x4(matrix);
        NodeUtil.worldToNode(util(), reference, m);
        return m;
    }

    /** A copy of the matrix taken from this node's space into world space. */
    public Matrix4x4 nodeToWorld(Matrix4x4 matrix) {
        Matrix4x4 m = new Matrix4x4(matrix);
        NodeUtil.nodeToWorld(util(), reference, m);
        return m;
    }

    /** The first node under the world's root, or null. */
    public static Node getFirstNode() {
        TarvUtil cu = util();
        return make(cu, NodeUtil.getFirstNode(cu));
    }

    /** Moves the node under the world's root, keeping its place in the world. */
    public static void addChildToRoot(Node node) {
        NodeUtil.addChildToRoot(util(), node.reference);
    }

    public Node getParent() {
        TarvUtil cu = util();
        return make(cu, NodeUtil.getParent(cu, reference));
    }

    public Node getNextSibling() {
        TarvUtil cu = util();
        return make(cu, NodeUtil.getNextSibling(cu, reference));
    }

    public int getChildCount() {
        return NodeUtil.getChildCount(util(), reference);
    }

    public Node getFirstChild() {
        TarvUtil cu = util();
        return make(cu, NodeUtil.getFirstChild(cu, reference));
    }

    public Node getChildAt(int index) {
        TarvUtil cu = util();
        Node child = make(cu, NodeUtil.getChildAt(cu, reference, index));
        if (child == null) throw new IndexOutOfBoundsException("No node at index " + index);
        return child;
    }

    /** Takes the node out of its parent. */
    public void disconnect() {
        NodeUtil.disconnect(util(), reference);
    }

    /** Moves the node under this one, keeping its place in the world. */
    public void addChild(Node child) {
        NodeUtil.addChild(util(), reference, child.reference);
    }

    public String getName() {
        return NodeUtil.getName(util(), reference);
    }

    public void setName(String name) {
        if (name == null) throw new NullPointerException("name");
        NodeUtil.setName(util(), reference, name);
    }

    /** The same node of the world. */
    @Override
    public boolean equals(Object other) {
        return other instanceof Node && ((Node) other).reference == reference;
    }

    @Override
    public int hashCode() {
        return reference;
    }

    @Override
    public String toString() {
        return getClass().getName() + "[name=" + getName() + "]";
    }
}
