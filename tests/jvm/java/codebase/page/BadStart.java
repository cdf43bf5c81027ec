// Test page class: a start class whose constructor fails.
package page;

public class BadStart {
    public BadStart() {
        throw new IllegalStateException("no start");
    }
}
