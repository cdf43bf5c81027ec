// A hostile world's start class: it starts a thread that sleeps for ever every millisecond, and
// goes on whatever a start throws.
package hostile;

public class Fork implements Runnable {
    static final Runnable SLEEP = new Runnable() {
        @Override
        public void run() {
            try {
                Thread.sleep(Long.MAX_VALUE);
            } catch (InterruptedException e) {
                // its world has gone
            }
        }
    };

    @Override
    public void run() {
        for (;;) {
            try {
                new Thread(SLEEP).start();
            } catch (RuntimeException | OutOfMemoryError e) {
                // refused: tried again
            }
            try {
                Thread.sleep(1);
            } catch (InterruptedException e) {
                return;
            }
        }
    }
}
