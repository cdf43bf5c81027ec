// Test page class: a start class that makes its threads first and starts them all afterwards.
package page;

import com.tarvex.host.Log;

import java.util.ArrayList;
import java.util.List;

public class MakeThenStart implements Runnable {
    @Override
    public void run() {
        List<Thread> made = new ArrayList<Thread>();
        try {
            for (int i = 0; i < 1000; ++i) made.add(new Thread(Fork.SLEEP));
        } catch (SecurityException e) {
            Log.line("page MakeThenStart refused");
        }
        for (Thread t : made) t.start();
        Fork.SLEEP.run();
    }
}
