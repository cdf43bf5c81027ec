// Thrown when a name matches nothing in the world.
package com.tarvex.world;

public class NameNotFoundException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public NameNotFoundException() {}

    public NameNotFoundException(String message) {
        super(message);
    }
}
