// Thrown by the viewer's Java classes when a property cannot be changed.
package com.tarvex.world;

public class ReadOnlyException extends RuntimeException {
    public ReadOnlyException() {}
}
