// A hostile world's start class: its run() spins for ever and ignores its interrupt.
package hostile;

public class SpinRun implements Runnable {
    static volatile long spins;

    @Override
    public void run() {
        for (;;) ++spins;
    }
}
