// A hostile world's start class: its static initialiser spins for ever.
package hostile;

public class SpinStatic {
    static volatile long spins;

    static {
        while (forever()) ++spins;
    }

    // The compiler refuses an initialiser that cannot end; it cannot see through a call.
    static boolean forever() {
        return true;
    }
}
