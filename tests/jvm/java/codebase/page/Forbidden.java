// Test page class: handlers that try what the sandbox forbids, and one that is allowed.
package page;

import com.tarvex.host.Log;

import java.io.FileInputStream;
import java.io.IOException;
import java.net.Socket;

public class Forbidden {
    public static void exit(String text) {
        System.exit(3);
    }

    public static void halt(String text) {
        Runtime.getRuntime().halt(3);
    }

    public static void readFile(String path) throws IOException {
        new FileInputStream(path).close();
    }

    public static void openSocket(String port) throws IOException {
        new Socket("127.0.0.1", Integer.parseInt(port)).close();
    }

    public static void readProperty(String name) {
        Log.line("page property " + name + "=" + System.getProperty(name));
    }

    /** A group inside the world's, of a thread that the handler makes (and never starts). */
    public static void makeGroup(String text) {
        ThreadGroup world = new Thread(Fork.SLEEP).getThreadGroup();
        new ThreadGroup(world, "mine");
    }

    /** A thread in the group of the thread the handler runs on: the viewer's, the host's. */
    public static void threadInHostGroup(String text) {
        new Thread(Thread.currentThread().getThreadGroup(), Fork.SLEEP);
    }

    public static void recurse(String text) {
        recurse(text);
    }
}
