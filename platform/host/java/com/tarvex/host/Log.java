// The host's log, reached from Java: each call writes one line.
package com.tarvex.host;

public final class Log {
    private Log() {}

    public static native void line(String text);
}
