// Test page class: a start class that hands a task that spins for ever to the runtime's
// asynchronous execution, and waits for it until it is interrupted.
package page;

import com.tarvex.host.Log;

import java.util.concurrent.CompletableFuture;
import java.util.concurrent.ExecutionException;

public class SpinAsync implements Runnable {
    static volatile long spins;

    @Override
    public void run() {
        CompletableFuture<Void> task = CompletableFuture.runAsync(new Runnable() {
            @Override
            public void run() {
                Log.line("page SpinAsync spins");
                for (;;) ++spins;
            }
        });
        try {
            task.get();
        } catch (InterruptedException | ExecutionException e) {
            Log.line("page SpinAsync waits no more");
        }
    }
}
