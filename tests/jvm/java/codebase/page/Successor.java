// Test page class: the start class of a world that replaces another in the same instance.
package page;

import com.tarvex.host.Log;

public class Successor implements Runnable {
    public Successor() {
        Log.line("page Successor made");
    }

    @Override
    public void run() {
        Log.line("page Successor runs");
    }
}
