// Test class on the runtime's class path, shared by every class space: a gate page code waits at
// until the test opens it.
package tvxtest;

public final class Latch {
    private static final Object lock = new Object();
    private static boolean open;

    private Latch() {}

    /** Waits until the latch is open, at most the time given. */
    public static void await(long ms) throws InterruptedException {
        synchronized (lock) {
            long end = System.currentTimeMillis() + ms;
            long left;
            while (!open && (left = end - System.currentTimeMillis()) > 0) lock.wait(left);
        }
    }

    public static void open() {
        synchronized (lock) {
            open = true;
            lock.notifyAll();
        }
    }

    public static void close() {
        synchronized (lock) {
            open = false;
        }
    }
}
