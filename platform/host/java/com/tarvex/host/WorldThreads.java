// The threads of one world's Java code: a thread group that holds at most a fixed number of them,
// and that ends with its world. A world's end interrupts them; those still running after a short
// grace are stopped, again while they outlive the stop, and one that survives every stop is
// suspended, so that no thread of a gone world keeps a core.
package com.tarvex.host;

import java.lang.management.ManagementFactory;
import java.lang.management.ThreadInfo;
import java.lang.management.ThreadMXBean;
import java.security.AccessController;
import java.security.PrivilegedAction;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;

public final class WorldThreads extends ThreadGroup {
    /**
     * Threads a world's classes may hold at once, started or made and not yet started, its start
     * class's own included. A world has use for a few (a start thread, a timer, a loader or two);
     * a world that forks for ever is refused at this many, far below the process's own limit.
     */
    public static final int MAX_THREADS = 32;
    /**
     * Time a gone world's threads get, from their interrupt, to end by themselves: one that
     * sleeps or waits wakes at once, and has time to tidy up even when it first waits for the
     * deletion of its world to let go of it on a loaded machine; a thread that ignores the
     * interrupt holds its core no longer than this.
     */
    public static final long GRACE_MS = 2000;
    /** Time between two stops of a thread that outlived the first one (it caught its death). */
    static final long RESTOP_MS = 100;
    /**
     * Stops a thread may outlive before it is suspended instead: a thread that catches every
     * throwable in a loop never ends, and a suspended thread at least uses no processor.
     */
    static final int MAX_STOPS = 5;
    /**
     * Looks at which a thread that initialises a class of the runtime's own is left alone: a stop
     * there would leave that class unusable for every world of the process. The runtime's own
     * initialisers end soon; a world's class that only takes such a name is stopped after these.
     */
    static final int MAX_DEFERRALS = 20;
    /** Packages of the runtime's and the host's own classes, which no world's class replaces. */
    private static final String[] RUNTIME_PACKAGES = {
        "java.", "javax.", "jdk.", "sun.", "com.sun.", "com.tarvex.host.",
    };

    /** The world group whose code the calling host thread runs for now (an event handler's). */
    private static final ThreadLocal<WorldThreads> RUNNING_FOR = new ThreadLocal<WorldThreads>();

    private volatile boolean ended;

    public WorldThreads(String name) {
        super(name);
        // Not a daemon group: it would be destroyed once its start thread has ended, and later
        // threads of the same world could then not be made. The reaper destroys it once its
        // world has gone and its threads have ended.
    }

    /**
     * The world group for threads that code of a class space makes without naming a group while
     * it runs on a host thread (an event handler on the viewer's thread); null on other threads.
     */
    static WorldThreads runningFor() {
        return RUNNING_FOR.get();
    }

    /** Makes threads made on this thread without a group this world's, until `leave`. */
    public WorldThreads enter() {
        WorldThreads previous = RUNNING_FOR.get();
        RUNNING_FOR.set(this);
        return previous;
    }

    /** Back to what `enter` answered. */
    public static void leave(WorldThreads previous) {
        if (previous == null) RUNNING_FOR.remove();
        else RUNNING_FOR.set(previous);
    }

    /** Threads of the group that hold a place: started and alive, or made and not yet started. */
    public int held() {
        return activeCount() + Sandbox.unstartedThreads(this);
    }

    /**
     * Refuses one more thread of this world when the world has gone or holds its most already.
     * Two threads of the world that make a thread at the same time may both pass at the last
     * place, so a world holds at most twice the limit whatever it does.
     */
    void admit() {
        if (ended) throw new SecurityException("the world of thread group " + getName() + " has gone");
        if (held() >= MAX_THREADS)
            throw new SecurityException("a world holds at most " + MAX_THREADS + " threads");
    }

    /** Ends the world's threads: interrupted now, stopped after the grace. Any thread; at once. */
    public void end() {
        synchronized (this) {
            if (ended) return;
            ended = true;
        }
        AccessController.doPrivileged(new PrivilegedAction<Void>() {
            @Override
            public Void run() {
                interrupt();
                Reaper.schedule(WorldThreads.this);
                return null;
            }
        });
    }

    /** The live threads of the group. */
    Thread[] live() {
        Thread[] all = new Thread[activeCount() + 8];
        int n = enumerate(all, false);
        while (n == all.length) {
            all = new Thread[all.length * 2];
            n = enumerate(all, false);
        }
        Thread[] out = new Thread[n];
        System.arraycopy(all, 0, out, 0, n);
        return out;
    }

    /**
     * The one host thread that stops the threads of gone worlds once their grace is over. It is
     * made on first use, in the host's own group, and waits while no world is ending.
     */
    private static final class Reaper implements Runnable {
        private static final class Ending {
            final WorldThreads group;
            long due;  // System.nanoTime() of the next look
            int stops;
            int deferrals;
            final List<Thread> stopped = new ArrayList<Thread>();
            final List<Thread> suspended = new ArrayList<Thread>();

            Ending(WorldThreads group, long due) {
                this.group = group;
                this.due = due;
            }
        }

        private static final Object LOCK = new Object();
        private static final List<Ending> ENDINGS = new ArrayList<Ending>();
        private static Thread thread;

        static void schedule(WorldThreads group) {
            synchronized (LOCK) {
                ENDINGS.add(new Ending(group, System.nanoTime() + GRACE_MS * 1000000L));
                if (thread == null) {
                    thread = new Thread(hostGroup(), new Reaper(), "tarvex-world-reaper");
                    thread.setDaemon(true);
                    thread.start();
                }
                LOCK.notifyAll();
            }
        }

        private static ThreadGroup hostGroup() {
            ThreadGroup g = Thread.currentThread().getThreadGroup();
            while (g instanceof WorldThreads) g = g.getParent();
            return g;
        }

        @Override
        public void run() {
            for (;;) {
                List<Ending> due = new ArrayList<Ending>();
                synchronized (LOCK) {
                    long wait = Long.MAX_VALUE;
                    long now = System.nanoTime();
                    for (Iterator<Ending> it = ENDINGS.iterator(); it.hasNext();) {
                        Ending e = it.next();
                        if (e.due - now <= 0) {
                            due.add(e);
                            it.remove();
                        } else {
                            wait = Math.min(wait, e.due - now);
                        }
                    }
                    if (due.isEmpty()) {
                        try {
                            if (wait == Long.MAX_VALUE) LOCK.wait();
                            else LOCK.wait(wait / 1000000L, (int) (wait % 1000000L));
                        } catch (InterruptedException ignored) {
                            // The reaper is the host's: nothing interrupts it on purpose.
                        }
                        continue;
                    }
                }
                for (Ending e : due) {
                    if (!look(e)) continue;
                    e.due = System.nanoTime() + RESTOP_MS * 1000000L;
                    synchronized (LOCK) {
                        ENDINGS.add(e);
                    }
                }
            }
        }

        /** Stops what still runs of an ended group; true while it needs another look. */
        @SuppressWarnings("deprecation")
        private static boolean look(Ending e) {
            boolean running = false;
            boolean stopping = false;
            for (Thread t : e.group.live()) {
                if (e.suspended.contains(t) || !t.isAlive()) continue;
                if (e.stops < MAX_STOPS && e.deferrals < MAX_DEFERRALS && initialisesRuntimeClass(t)) {
                    ++e.deferrals;
                    running = true;
                } else if (e.stops < MAX_STOPS) {
                    t.stop();
                    if (!e.stopped.contains(t)) e.stopped.add(t);
                    running = true;
                    stopping = true;
                } else if (suspendIfFree(t)) {
                    e.suspended.add(t);
                } else {
                    running = true;  // it holds a lock: tried again at the next look
                }
            }
            if (running) {
                if (stopping) ++e.stops;
                return true;
            }
            e.stopped.removeAll(e.suspended);
            if (!e.stopped.isEmpty() || !e.suspended.isEmpty()) {
                Log.line("Java threads of " + e.group.getName() + " ended: " + e.stopped.size() + " stopped" +
                         (e.suspended.isEmpty() ? "" : ", " + e.suspended.size() + " suspended"));
            }
            if (e.suspended.isEmpty()) {
                try {
                    e.group.destroy();
                } catch (IllegalThreadStateException ignored) {
                    // A thread made and never started keeps it: it is collected with its world.
                }
            }
            return false;
        }

        private static boolean initialisesRuntimeClass(Thread t) {
            for (StackTraceElement f : t.getStackTrace()) {
                if (!f.getMethodName().equals("<clinit>")) continue;
                for (String p : RUNTIME_PACKAGES)
                    if (f.getClassName().startsWith(p)) return true;
            }
            return false;
        }

        /**
         * Suspends the thread unless it holds a monitor or a lock, which would then be held for
         * good by a thread that never runs again: it is let go, and tried at the next look.
         */
        @SuppressWarnings("deprecation")
        private static boolean suspendIfFree(Thread t) {
            t.suspend();
            ThreadMXBean beans = ManagementFactory.getThreadMXBean();
            ThreadInfo[] info = beans.getThreadInfo(new long[] {t.getId()}, true, true);
            boolean free = info.length == 1 && info[0] != null && info[0].getLockedMonitors().length == 0 &&
                           info[0].getLockedSynchronizers().length == 0;
            if (!free) t.resume();
            return free;
        }
    }
}
