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

    public void hello(String text) {
        Log.line("page hello " + text);
    }
}
