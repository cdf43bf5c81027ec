// How the engine utilities turn the natives' answers into results and exceptions: reports of the
// property getters, results of the setters, and handles that name nothing.
package tvxtest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import com.tarvex.TarvUtil;
import com.tarvex.world.PropertyFormatException;
import com.tarvex.world.ReadOnlyException;
import com.tarvex.world.TarvObject;

import org.junit.Test;

public class WrapperMappingTest {
    private static int property(String name) {
        TarvUtil cu = Api.cu();
        int tri = cu.getObjectReference("tri");
        assertTrue(tri != 0);
        int p = cu.getNodeProperty(tri, name);
        assertTrue(name, p != 0);
        return p;
    }

    // Calls one getter (0 integer, 1 float, 2 boolean, 3 string) and answers the exception's class.
    private static Class<?> readFails(int getter, int handle, int selector) {
        TarvUtil cu = Api.cu();
        try {
            if (getter == 0) cu.getPropertyInteger(handle, selector);
            else if (getter == 1) cu.getPropertyFloat(handle, selector);
            else if (getter == 2) cu.getPropertyBoolean(handle, selector);
            else cu.getPropertyString(handle, selector);
        } catch (RuntimeException e) {
            return e.getClass();
        }
        return null;
    }

    @Test
    public void gettersThrowByTheReport() {
        int count = property("Count");
        for (int getter = 0; getter < 4; ++getter) {
            // A selector the native refuses: report -1.
            assertEquals("getter " + getter, PropertyFormatException.class, readFails(getter, count, 2));
            // No property: the report stays 0.
            assertEquals("getter " + getter, IllegalStateException.class, readFails(getter, 0, 1));
            assertNull("getter " + getter, readFails(getter, count, 1));
        }
        assertEquals(42, Api.cu().getPropertyInteger(count, 0));
        assertEquals("42", Api.cu().getPropertyString(count, 1));
    }

    @Test
    public void settersThrowByTheResult() {
        TarvUtil cu = Api.cu();
        try {
            cu.setPropertyInteger(0, 1);
            fail("no property written");
        } catch (IllegalStateException e) {
            // expected: 0
        }
        try {
            cu.setPropertyFloat(property("Fixed"), 1);
            fail("read-only property written");
        } catch (ReadOnlyException e) {
            // expected: -2
        }
        cu.setPropertyInteger(property("Count"), 42);
    }

    @Test
    public void handlesThatNameNothingBecomeNull() {
        TarvObject tri = new TarvObject("tri");
        assertNull(tri.getFirstChild());
        assertTrue(Api.cu().getObjectReference("Nowhere") == 0);
        assertTrue(Api.cu().getCameraReference("Nowhere") == 0);
        assertTrue(Api.cu().getEventReference("Nowhere") == 0);
        assertTrue(Api.cu().getWorldReference("Nowhere") == 0);
    }
}
