// What the in-runtime tests share: the class space's utility object and waiting on the world.
package tvxtest;

import com.tarvex.Tarv;
import com.tarvex.TarvUtil;

final class Api {
    private Api() {}

    /** The utility object the peer's facade made for this class space. */
    static TarvUtil cu() {
        TarvUtil cu = Tarv.getCU();
        if (cu == null) throw new AssertionError("the class space has no Tarv");
        return cu;
    }

    /** Something the world's frames bring about. */
    interface Condition {
        boolean holds();
    }

    /** Whether the condition came to hold within `ms` milliseconds of frames. */
    static boolean within(int ms, Condition c) throws InterruptedException {
        long end = System.nanoTime() + ms * 1000000L;
        while (System.nanoTime() < end) {
            if (c.holds()) return true;
            Thread.sleep(10);
        }
        return c.holds();
    }
}
