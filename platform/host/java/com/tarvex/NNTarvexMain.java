// The Java peer of one viewer instance: it makes the instance's class space, starts the world's
// or page's start class, delivers world events and page scripts, and declares the natives by
// which the viewer's Java classes reach the instance.
package com.tarvex;

import com.tarvex.host.Log;
import com.tarvex.host.StartRunner;
import com.tarvex.host.WorldThreads;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;

public class NNTarvexMain implements TarvexMain {
    /**
     * The Java side of one world of the instance. An instance outlives its worlds (a new stream
     * replaces the world in the same instance), so each world's code gets a side of its own: the
     * old world's threads find their side gone and are ended while the new world's run.
     */
    private static final class WorldSide implements TarvexMain {
        private final int tarv;
        // Each world's own group: it bounds the world's threads and ends them with the world.
        final WorldThreads threads;
        volatile boolean gone;

        WorldSide(int tarv, int serial) {
            this.tarv = tarv;
            this.threads = new WorldThreads("tarvex-" + tarv + "-" + serial);
        }

        @Override
        public int getTarv() {
            return gone ? 0 : tarv;
        }

        void end() {
            gone = true;
            threads.end();
        }
    }

    private final int tarv;
    private int worlds;  // sides made so far, which name their thread groups
    private volatile WorldSide side;  // the latest init's; null before the first
    private volatile NNTarvexClassLoader loader;
    private volatile Object started;

    public NNTarvexMain(int tarv) {
        this.tarv = tarv;
    }

    /** The handle while the current world's Java runs; 0 once it has been destroyed. */
    @Override
    public int getTarv() {
        WorldSide s = side;
        return s == null ? tarv : s.getTarv();
    }

    /** The current world's side, made when a start comes without an init. */
    private synchronized WorldSide currentSide() {
        if (side == null) side = new WorldSide(tarv, ++worlds);
        return side;
    }

    /** The class space of the latest init; null before the first. */
    protected ClassLoader classSpace() {
        return loader;
    }

    /**
     * A fresh class space with its one facade object made with this peer. Each init makes a new
     * space: a second facade in one space is refused.
     */
    public void init() throws Throwable {
        Log.line("Java init");
        WorldSide fresh;
        synchronized (this) {
            // A side still running belongs to a world this init replaces.
            if (side != null && !side.gone) side.end();
            fresh = new WorldSide(tarv, ++worlds);
            side = fresh;
        }
        NNTarvexClassLoader space = new NNTarvexClassLoader(tarv, System.getProperty("com.tarvex.host.codebase"));
        loader = space;
        started = null;
        Class<?> facade;
        try {
            facade = Class.forName("com.tarvex.Tarv", true, space);
        } catch (ClassNotFoundException e) {
            Log.line("Java no Tarv");
            return;
        }
        try {
            facade.getConstructor(TarvexMain.class).newInstance(fresh);
        } catch (InvocationTargetException e) {
            throw e.getCause();
        }
    }

    public boolean javaEnabled() {
        Log.line("Java javaEnabled");
        return true;
    }

    /** Starts the class on a thread of the instance and answers at once. */
    public boolean start(String className, final int engine) {
        Log.line("Java start " + className);
        final WorldSide world = currentSide();
        StartRunner runner = new StartRunner(loader, className, new StartRunner.Report() {
            @Override
            public void finished(Object object, boolean ok) {
                // A start that ends after its world has gone reports nothing to the next world.
                if (world.gone) return;
                started = object;
                reportStart(engine, ok);
            }
        });
        Thread thread = new Thread(world.threads, runner, "tarvex-start-" + tarv);
        thread.setDaemon(true);
        thread.start();
        return true;
    }

    /** Tells the viewer that the start has finished; nothing until the natives are bound. */
    protected void reportStart(int engine, boolean ok) {
        try {
            startFinished(getTarv(), engine, ok);
        } catch (UnsatisfiedLinkError e) {
            // The viewer's natives are not bound: the start stays pending.
        }
    }

    /**
     * A world event for Java: the public static method(String) of the class, or else the public
     * method(String) of the started object when it is of that class. What fails passes to the
     * caller.
     */
    public void event(String className, String method, String text) throws Throwable {
        Log.line("Java event " + className + "." + method + "(" + text + ")");
        // The handler runs on the viewer's thread; the threads it makes are its world's.
        WorldThreads previous = currentSide().threads.enter();
        try {
            handle(className, method, text);
        } finally {
            WorldThreads.leave(previous);
        }
    }

    private void handle(String className, String method, String text) throws Throwable {
        Class<?> c = Class.forName(className.replace('/', '.'), true, loader);
        Method m = c.getMethod(method, String.class);
        Object target = null;
        if (!Modifier.isStatic(m.getModifiers())) {
            target = started;
            if (target == null || !c.isInstance(target))
                throw new NoSuchMethodException(className + "." + method + "(String) has no object");
        }
        try {
            m.invoke(target, text);
        } catch (InvocationTargetException e) {
            throw e.getCause();
        }
    }

    /** A page script: the host has no page scripts, so it is logged. */
    public void callMethod(String text) {
        Log.line("Script " + text);
    }

    public void destroy() {
        Log.line("Java destroy");
        currentSide().end();
    }

    // The viewer's natives, bound by the viewer.
    static native void startFinished(int tarv, int engine, boolean ok);
    static native void setAntiAliasing(int tarv, int mode);
    static native int getAntiAliasing(int tarv);
    static native void setAntiAliasingDelay(int tarv, double milliseconds);
    static native double getAntiAliasingDelay(int tarv);
    static native boolean triggerEvent(int tarv, String name);
    static native String getVersion(int tarv);
    static native String getLastMessage(int tarv);
    static native int getFrame(int tarv);
    static native void setFocus(int tarv);
    static native int getActionStatus(int tarv, String name);
    static native boolean triggerAction(int tarv, String name, String text);
}
