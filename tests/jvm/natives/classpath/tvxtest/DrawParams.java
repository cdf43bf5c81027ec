// Test class on the runtime's class path, shared by every class space: where page code draws its
// text (the instance handle, the drawing context, the position), set by the test.
package tvxtest;

public final class DrawParams {
    public static volatile int tarv;
    public static volatile int graphics;
    public static volatile int x;
    public static volatile int y;

    private DrawParams() {}
}
