// Test page class: a start class that spins and catches every throwable, its death included.
package page;

import com.tarvex.host.Log;

public class SpinCatchingAll implements Runnable {
    static volatile long spins;

    @Override
    public void run() {
        Log.line("page SpinCatchingAll spins");
        for (;;) {
            try {
                for (;;) ++spins;
            } catch (Throwable t) {
                ++spins;
            }
        }
    }
}
