// Test page class: a start class whose run() spins for ever and ignores its interrupt.
package page;

import com.tarvex.host.Log;

public class SpinRun implements Runnable {
    static volatile long spins;

    @Override
    public void run() {
        Log.line("page SpinRun spins");
        for (;;) ++spins;
    }
}
