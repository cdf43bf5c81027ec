// Java side of the native-call benchmark: loops that call the benchmark's natives from Java.
package tvxbench;

import com.tarvex.math.Vector3;

public final class Calls {
    private Calls() {}

    static native int rootHandle(int tarv);
    static native int lookup(int tarv, int node);
    static native int readVector(int tarv, int node, Vector3 v);

    public static int root(int tarv) {
        return rootHandle(tarv);
    }

    public static int loopLookup(int tarv, int node, int n) {
        int found = 0;
        for (int i = 0; i < n; ++i) found += lookup(tarv, node);
        return found;
    }

    public static int loopVector(int tarv, int node, Vector3 v, int n) {
        int found = 0;
        for (int i = 0; i < n; ++i) found += readVector(tarv, node, v);
        return found;
    }
}
