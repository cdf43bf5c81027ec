// Test page class: a start class whose constructor spins for ever, so its start never reports.
package page;

import com.tarvex.host.Log;

public class SpinConstructor {
    static volatile long spins;

    public SpinConstructor() {
        Log.line("page SpinConstructor spins");
        for (;;) ++spins;
    }
}
