// Starts a world's or page's start class on a thread of the instance: loads it, makes an object
// with its public no-argument constructor, reports the outcome, then runs the object when it is a
// Runnable, so that a start class may loop for ever without holding up the world.
package com.tarvex.host;

public final class StartRunner implements Runnable {
    /** Told the outcome of a start, before the started object runs. */
    public interface Report {
        void finished(Object started, boolean ok);
    }

    private final ClassLoader loader;
    private final String className;
    private final Report report;

    public StartRunner(ClassLoader loader, String className, Report report) {
        this.loader = loader;
        this.className = className;
        this.report = report;
    }

    @Override
    public void run() {
        Object started = null;
        try {
            Class<?> c = Class.forName(className.replace('/', '.'), true, loader);
            started = c.getConstructor().newInstance();
        } catch (ReflectiveOperationException | RuntimeException | LinkageError e) {
            // A constructor stopped because its world has gone ends the thread without a word.
            if (e.getCause() instanceof ThreadDeath) throw (ThreadDeath) e.getCause();
            e.printStackTrace();
            started = null;
        }
        final boolean ok = started != null;
        report.finished(started, ok);
        Log.line("Java started " + className + " ok=" + (ok ? 1 : 0));
        if (started instanceof Runnable) ((Runnable) started).run();
    }
}
