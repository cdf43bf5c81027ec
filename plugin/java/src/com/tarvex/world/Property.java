// A named property of a node, sound or event that the world shows to Java.
package com.tarvex.world;

import com.tarvex.TarvUtil;

public class Property {
    public static final int UNKNOWN = 0;
    public static final int STRING = 1;
    public static final int INTEGER = 2;
    public static final int BOOLEAN = 4;
    public static final int FLOAT = 8;
    public static final int VECTOR3D = 16;
    public static final int ORIENTATION = 32;
    public static final int MATRIX = 64;

    public static final int INITIAL = 0;
    public static final int PREVIOUS = -1;
    public static final int CURRENT = 1;

    private final int reference;

    private Property(int reference) {
        this.reference = reference;
    }

    private static Property found(int reference, String propertyName) {
        if (reference == 0) throw new NameNotFoundException(propertyName);
        return new Property(reference);
    }

    public static Property getNodeProperty(Node node, String name) {
        return found(Node.util().getNodeProperty(node.reference, name), name);
    }

    public static Property getSoundProperty(String sound, String name) {
        return found(Node.util().getSoundProperty(sound, name), name);
    }

    public static Property getEventProperty(String event, String name) {
        return found(Node.util().getEventProperty(event, name), name);
    }

    /** One of the type constants. */
    public int getType() {
        return Node.util().getPropertyType(reference);
    }

    public boolean isEditable() {
        return Node.util().isPropertyEditable(reference);
    }

    private static int checked(int selector) {
        if (selector < PREVIOUS || selector > CURRENT)
            throw new IllegalArgumentException("Undefined value selector " + selector);
        return selector;
    }

    public float getFloat() {
        return getFloat(CURRENT);
    }

    public boolean getBoolean() {
        return getBoolean(CURRENT);
    }

    public int getInteger() {
        return getInteger(CURRENT);
    }

    public String getString() {
        return getString(CURRENT);
    }

    /** The INITIAL, CURRENT or PREVIOUS value. */
    public float getFloat(int selector) {
        int s = checked(selector);
        return Node.util().getPropertyFloat(reference, s);
    }

    public boolean getBoolean(int selector) {
        int s = checked(selector);
        return Node.util().getPropertyBoolean(reference, s);
    }

    public int getInteger(int selector) {
        int s = checked(selector);
        return Node.util().getPropertyInteger(reference, s);
    }

    public String getString(int selector) {
        int s = checked(selector);
        return Node.util().getPropertyString(reference, s);
    }

    public void setFloat(float value) {
        Node.util().setPropertyFloat(reference, value);
    }

    public void setInteger(int value) {
        Node.util().setPropertyInteger(reference, value);
    }

    public void setBoolean(boolean value) {
        Node.util().setPropertyBoolean(reference, value);
    }

    public void setString(String value) {
        TarvUtil cu = Node.util();
        cu.setPropertyString(reference, value);
    }
}
