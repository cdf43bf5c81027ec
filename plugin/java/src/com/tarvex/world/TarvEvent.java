// An event of the world, by name.
package com.tarvex.world;

public class TarvEvent {
    protected int event;

    public TarvEvent(String name) {
        event = Node.util().getEventReference(name);
        if (event == 0) throw new NameNotFoundException(name);
    }

    /** The event fires in the next frame. */
    public void trigger() {
        Node.util().trigger(event);
    }

    public void activate() {
        Node.util().activate(event);
    }

    public void deactivate() {
        Node.util().deactivate(event);
    }
}
