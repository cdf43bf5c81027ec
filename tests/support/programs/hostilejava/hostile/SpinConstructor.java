// A hostile world's start class: its constructor spins for ever, so its start never reports.
package hostile;

public class SpinConstructor {
    static volatile long spins;

    public SpinConstructor() {
        for (;;) ++spins;
    }
}
