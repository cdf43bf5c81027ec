// Test page class: a start class whose static initialiser spins for ever.
package page;

import com.tarvex.host.Log;

public class SpinStatic {
    static volatile long spins;

    static {
        Log.line("page SpinStatic spins");
        while (forever()) ++spins;
    }

    // The compiler refuses an initialiser that cannot end; it cannot see through a call.
    static boolean forever() {
        return true;
    }
}
