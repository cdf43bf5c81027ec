// Test page class standing for a class of an instance's class space, with a field known by name.
package com.tarvex;

public final class BackReport {
    public int value;
    public short small;
    public float ratio = 0.5f;
    public String text = "report";
}
