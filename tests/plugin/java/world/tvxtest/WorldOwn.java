// A class a world file carries in its class record, for the class loader's tests: the world
// serves it, never the page's code base.
package tvxtest;

public class WorldOwn {
    public static String origin() {
        return "world";
    }
}
