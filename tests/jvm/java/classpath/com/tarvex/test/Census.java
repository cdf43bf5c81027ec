// Test-only look at the threads of a world: the host peer's current world group, and how many of
// its threads still run.
package com.tarvex.test;

import com.tarvex.NNTarvexMain;
import com.tarvex.host.WorldThreads;

import java.lang.management.ManagementFactory;
import java.lang.management.ThreadInfo;
import java.lang.reflect.Field;

public final class Census {
    private Census() {}

    /** The thread group of the peer's current world. */
    public static WorldThreads worldOf(NNTarvexMain peer) throws ReflectiveOperationException {
        Field side = NNTarvexMain.class.getDeclaredField("side");
        side.setAccessible(true);
        Object s = side.get(peer);
        Field threads = s.getClass().getDeclaredField("threads");
        threads.setAccessible(true);
        return (WorldThreads) threads.get(s);
    }

    /** Live threads of the group that are not suspended. */
    public static int running(ThreadGroup group) {
        Thread[] all = new Thread[group.activeCount() + 64];
        int n = group.enumerate(all, true);
        int running = 0;
        for (int i = 0; i < n; ++i) {
            ThreadInfo info = ManagementFactory.getThreadMXBean().getThreadInfo(all[i].getId());
            if (all[i].isAlive() && info != null && !info.isSuspended()) ++running;
        }
        return running;
    }

    /** Threads the group holds: started and alive, or made and not yet started. */
    public static int held(WorldThreads group) {
        return group.held();
    }

    public static boolean destroyed(ThreadGroup group) {
        return group.isDestroyed();
    }
}
