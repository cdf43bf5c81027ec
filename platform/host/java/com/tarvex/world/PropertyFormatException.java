// Thrown by the viewer's Java classes when a property does not hold the kind of value asked for.
package com.tarvex.world;

public class PropertyFormatException extends RuntimeException {
    public PropertyFormatException() {}
}
