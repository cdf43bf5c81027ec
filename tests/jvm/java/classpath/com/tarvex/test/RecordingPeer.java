// Test-only peer: answers and fails as the test's static settings say, and logs every call.
package com.tarvex.test;

import com.tarvex.NNTarvexMain;
import com.tarvex.host.Log;

import java.util.concurrent.atomic.AtomicInteger;

public class RecordingPeer extends NNTarvexMain {
    public static volatile boolean enabled = true;
    public static volatile boolean throwFromInit;
    public static volatile boolean throwFromEvent;
    /** 0 a success at once, 1 a failure at once, 2 a success from another thread, 3 never. */
    public static volatile int startMode;
    /** Event calls running now; more than one is logged as an overlap. */
    private static final AtomicInteger inside = new AtomicInteger();

    public RecordingPeer(int tarv) {
        super(tarv);
    }

    @Override
    public void init() {
        Log.line("peer init");
        if (throwFromInit) throw new IllegalStateException("init refused");
    }

    @Override
    public boolean javaEnabled() {
        Log.line("peer javaEnabled");
        return enabled;
    }

    @Override
    public boolean start(String className, final int engine) {
        Log.line("peer start " + className);
        switch (startMode) {
        case 0:
            reportStart(engine, true);
            break;
        case 1:
            reportStart(engine, false);
            break;
        case 2:
            Thread t = new Thread(new Runnable() {
                @Override
                public void run() {
                    reportStart(engine, true);
                    Log.line("peer reported");
                }
            });
            t.setDaemon(true);
            t.start();
            break;
        default:
            break;
        }
        return false;
    }

    @Override
    public void event(String className, String method, String text) {
        if (inside.incrementAndGet() > 1) Log.line("peer overlap");
        try {
            Log.line("peer event " + className + "|" + method + "|" + text);
            if ("slow".equals(method)) Thread.yield();
            if (throwFromEvent) throw new IllegalStateException("event refused");
        } finally {
            inside.decrementAndGet();
        }
    }

    @Override
    public void callMethod(String text) {
        Log.line("peer script " + text);
    }

    @Override
    public void destroy() {
        Log.line("peer destroy");
    }
}
