// Test page start class that starts at once.
package tvxtest;

public class Starter {
    public Starter() {}
}
