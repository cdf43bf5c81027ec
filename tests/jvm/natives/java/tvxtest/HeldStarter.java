// Test page start class whose construction waits at the test's latch, so that the world's Java
// start stays pending until the test opens it.
package tvxtest;

public class HeldStarter {
    public HeldStarter() throws InterruptedException {
        Latch.await(20000);
    }
}
