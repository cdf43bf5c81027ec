// The mouse data, the not-found exception, the font name rule and the drawing-context version
// rule: what needs no world.
package tvxtest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import com.tarvex.FontTool;
import com.tarvex.device.MouseData;
import com.tarvex.world.NameNotFoundException;

import java.awt.Font;
import java.lang.reflect.Method;

import org.junit.Test;

public class SmallClassesTest {
    @Test
    public void mouseDataHoldsPositionAndButtons() {
        MouseData d = new MouseData();
        assertEquals(0, d.x);
        assertEquals(0, d.y);
        assertEquals(0, d.status);
        d.x = -5;
        d.y = 70000;
        d.status = (short) 0x8004;
        assertEquals(-5, d.x);
        assertEquals(70000, d.y);
        assertEquals(-32764, d.status);
    }

    @Test
    public void nameNotFoundIsUnchecked() {
        assertTrue(new NameNotFoundException() instanceof RuntimeException);
        assertNull(new NameNotFoundException().getMessage());
        assertEquals("Box", new NameNotFoundException("Box").getMessage());
    }

    private static Object callStatic(String className, String method, Class<?>[] types, Object... args)
            throws Exception {
        Method m = Class.forName(className).getDeclaredMethod(method, types);
        m.setAccessible(true);
        return m.invoke(null, args);
    }

    @Test
    public void newerDrawingContextsByTheVersionText() throws Exception {
        Object[][] cases = {
            // "java.version", whether the newer contexts are chosen
            {"1.1.8", false},  // major 1, minor "1"
            {"1.2.2", true},   // minor "2"
            {"1.3", true},
            {"1.0", false},
            {"2.0", true},     // major 2
            {"17.0.9", false}, // minor "0." (cut to two characters) is no number
            {"17.10.1", true}, // minor "10"
            {"10.1.2", false}, // minor "1."
            {"17", false},     // no '.'
            {"", false},
            {"x.2", false},
            {"1.x", false},
            {null, false},
        };
        for (Object[] c : cases) {
            Object chosen = callStatic("com.tarvex.TextureImage", "graphicsRule", new Class<?>[] {String.class}, c[0]);
            assertEquals(String.valueOf(c[0]), c[1], chosen);
        }
    }

    @Test
    public void fontNamesCompareTheFirstWordIgnoringCase() throws Exception {
        Object[][] cases = {
            {"Windows 95", "Windows", true},
            {"windows NT", "Windows", true},
            {"WINDOWS", "Windows", true},
            {"WindowsXP", "Windows", false},
            {"Linux", "Windows", false},
            {" Windows", "Windows", false},
            {"Netscape Communications Corporation", "Netscape", true},
            {null, "Netscape", false},
        };
        for (Object[] c : cases) {
            Object same = callStatic("com.tarvex.FontTool", "firstWordIs", new Class<?>[] {String.class, String.class},
                                     c[0], c[1]);
            assertEquals(c[0] + " / " + c[1], c[2], same);
        }
        // Not Windows: the font's own name.
        assertEquals("Serif", FontTool.getFontName(new Font("Serif", Font.BOLD, 12)));
        assertNull(FontTool.getFontName(null));
    }
}
