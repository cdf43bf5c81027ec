// Test class on the runtime's class path, shared by every class space: what a test hands page code
// and what page code reports back.
package tvxtest;

public final class Shared {
    public static volatile int tarv;
    public static volatile int result;

    private Shared() {}
}
