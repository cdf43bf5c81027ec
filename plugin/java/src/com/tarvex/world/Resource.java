// A file the world carries, by name.
package com.tarvex.world;

import com.tarvex.TarvUtil;

public class Resource {
    /** Look-ups of a name the world may still be loading, and the pause between them. */
    static final int LOOKUP_TRIES = 3000;
    static final long LOOKUP_PAUSE_MS = 100;

    private final int reference;

    /** Waits until the world has the resource, up to LOOKUP_TRIES look-ups. */
    public Resource(String name) {
        reference = await(Node.util(), name, false);
    }

    /** The resource's bytes. */
    public byte[] getResource() {
        return Node.util().getResource(reference);
    }

    /**
     * The handle of the resource or texture of that name, asking again after a pause while the
     * answer is 0. A final 0, or 1 (the instance is gone), or an interruption throws.
     */
    static int await(TarvUtil cu, String name, boolean texture) {
        int reference = 0;
        for (int attempt = 0; attempt < LOOKUP_TRIES; ++attempt) {
            reference = texture ? cu.getTextureReference(name) : cu.getResourceReference(name);
            if (reference != 0 || attempt + 1 == LOOKUP_TRIES) break;
            try {
                Thread.sleep(LOOKUP_PAUSE_MS);
            } catch (InterruptedException e) {
                throw new NameNotFoundException(name);
            }
        }
        if (reference == 0 || reference == 1) throw new NameNotFoundException(name);
        return reference;
    }
}
