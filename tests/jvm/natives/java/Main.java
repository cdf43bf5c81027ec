// Test page class of the pointer world's manual event: its handler calls natives synchronously on
// the viewer's thread, inside the world's step, and reports what they answered.
import tvxtest.NativeProbe;
import tvxtest.Shared;

public class Main {
    public static void onManual(String text) {
        Shared.result = NativeProbe.touch(Shared.tarv) * 10 + NativeProbe.stepNow(Shared.tarv);
    }
}
