// Test page class: a start class that starts a sleeping thread every millisecond, and goes on
// when one is refused, until it is interrupted.
package page;

import com.tarvex.host.Log;

public class Fork implements Runnable {
    static final Runnable SLEEP = new Runnable() {
        @Override
        public void run() {
            try {
                Thread.sleep(Long.MAX_VALUE);
            } catch (InterruptedException e) {
                // the world has gone
            }
        }
    };

    @Override
    public void run() {
        boolean refused = false;
        for (;;) {
            try {
                new Thread(SLEEP).start();
            } catch (SecurityException e) {
                if (!refused) Log.line("page Fork refused");
                refused = true;
            }
            try {
                Thread.sleep(1);
            } catch (InterruptedException e) {
                return;
            }
        }
    }
}
