// Test page class: a start class that sleeps until it is interrupted, and then tidies up.
package page;

import com.tarvex.host.Log;

public class Sleeper implements Runnable {
    @Override
    public void run() {
        Log.line("page Sleeper sleeps");
        try {
            Thread.sleep(Long.MAX_VALUE);
        } catch (InterruptedException e) {
            Log.line("page Sleeper interrupted");
        }
    }
}
