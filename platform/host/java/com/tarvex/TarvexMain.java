// What the viewer's Java classes ask of the page's side of one instance.
package com.tarvex;

public interface TarvexMain {
    /** The instance's handle; 0 once the instance is gone. */
    int getTarv();
}
