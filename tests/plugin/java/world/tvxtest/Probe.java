// A second class a world carries; its bytes are also bent into malformed images.
package tvxtest;

public class Probe {
    public static int answer() {
        return 42;
    }
}
