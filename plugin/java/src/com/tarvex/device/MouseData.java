// The state of a mouse device as a native reports it.
package com.tarvex.device;

public class MouseData {
    public int x;
    public int y;
    public short status;
}
