// Test page class: a start class that logs its life, and event handlers.
package page;

import com.tarvex.host.Log;

public class Starter implements Runnable {
    public Starter() {
        Log.line("page Starter made");
    }

    @Override
    public void run() {
        Log.line("page Starter runs");
    }

    public static void onClick(String text) {
        Log.line("page onClick " + text);
    }

    /** Starts a thread that sleeps until its world ends, and tells its group. */
    public static void startSleeper(String text) {
        Thread t = new Thread(Fork.SLEEP);
        t.start();
        Log.line("page sleeper in " + t.getThreadGroup().getName());
    }

    public void hello(String text) {
        Log.line("page hello " + text);
    }
}
