// The vector's arithmetic, with the expected values worked out by hand.
package tvxtest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;

import com.tarvex.math.Vector3;

import org.junit.Test;

public class Vector3Test {
    private static final float EPS = 1e-6f;

    private static void assertVector(float x, float y, float z, Vector3 v) {
        assertEquals("x", x, v.getX(), EPS);
        assertEquals("y", y, v.getY(), EPS);
        assertEquals("z", z, v.getZ(), EPS);
    }

    @Test
    public void constructorsCopyTheirSource() {
        assertVector(0, 0, 0, new Vector3());
        assertVector(1, 2, 3, new Vector3(1, 2, 3));
        float[] array = {4, 5, 6, 7};
        Vector3 fromArray = new Vector3(array);
        array[0] = 99;
        assertVector(4, 5, 6, fromArray);
        Vector3 source = new Vector3(1, 2, 3);
        Vector3 copy = new Vector3(source);
        source.setX(10);
        assertVector(1, 2, 3, copy);
    }

    @Test
    public void settersReplaceOneOrAllValues() {
        Vector3 v = new Vector3();
        v.setVector(1, 2, 3);
        assertVector(1, 2, 3, v);
        v.setVector(new float[] {7, 8, 9});
        assertVector(7, 8, 9, v);
        v.setVector(new Vector3(-1, -2, -3));
        assertVector(-1, -2, -3, v);
        v.setX(4);
        v.setY(5);
        v.setZ(6);
        assertVector(4, 5, 6, v);
    }

    @Test
    public void sumsAndDifferencesInPlaceAndFromTwoOperands() {
        Vector3 a = new Vector3(1, 2, 3);
        Vector3 b = new Vector3(4, 6, 8);
        Vector3 v = new Vector3(a);
        v.add(b);
        assertVector(5, 8, 11, v);
        v.sub(b);
        assertVector(1, 2, 3, v);
        Vector3 r = new Vector3(100, 100, 100);
        r.add(a, b);
        assertVector(5, 8, 11, r);
        r.sub(a, b);
        assertVector(-3, -4, -5, r);
        // The operands stay as they were.
        assertVector(1, 2, 3, a);
        assertVector(4, 6, 8, b);
    }

    @Test
    public void scaling() {
        Vector3 v = new Vector3(1, 2, 3);
        v.mult(3);
        assertVector(3, 6, 9, v);
        v.div(2);
        assertVector(1.5f, 3, 4.5f, v);
        Vector3 r = new Vector3();
        r.mult(new Vector3(2, -4, 8), 0.5f);
        assertVector(1, -2, 4, r);
        r.div(new Vector3(2, -4, 8), 4);
        assertVector(0.5f, -1, 2, r);
    }

    @Test
    public void crossProducts() {
        Vector3 r = new Vector3();
        r.cross(new Vector3(1, 0, 0), new Vector3(0, 1, 0));
        assertVector(0, 0, 1, r);
        r.cross(new Vector3(0, 1, 0), new Vector3(1, 0, 0));
        assertVector(0, 0, -1, r);
        // (1,2,3) x (4,5,6) = (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4)
        r.cross(new Vector3(1, 2, 3), new Vector3(4, 5, 6));
        assertVector(-3, 6, -3, r);
        // In place: every component is taken from the old values.
        Vector3 v = new Vector3(1, 2, 3);
        v.cross(new Vector3(4, 5, 6));
        assertVector(-3, 6, -3, v);
    }

    @Test
    public void dotProductsAndLengths() {
        Vector3 a = new Vector3(1, 2, 3);
        assertEquals(32, a.dot(new Vector3(4, 5, 6)), EPS);
        assertEquals(-2, a.dot(new Vector3(1, 1, 1), new Vector3(-1, 0, -1)), EPS);
        assertEquals(13, new Vector3(3, 4, 12).length(), EPS);
        assertEquals(0, new Vector3().length(), 0);
    }

    @Test
    public void normalizeDividesByTheLength() {
        Vector3 v = new Vector3(3, 4, 0);
        v.normalize();
        assertVector(0.6f, 0.8f, 0, v);
        Vector3 source = new Vector3(0, -2, 0);
        Vector3 r = new Vector3();
        r.normalize(source);
        assertVector(0, -1, 0, r);
        assertVector(0, -2, 0, source);
    }

    @Test
    public void anglesInRadians() {
        Object[][] cases = {
            // a, b, expected angle
            {new Vector3(1, 0, 0), new Vector3(0, 1, 0), Math.PI / 2},
            {new Vector3(2, 0, 0), new Vector3(5, 0, 0), 0.0},
            {new Vector3(1, 0, 0), new Vector3(-3, 0, 0), Math.PI},
            {new Vector3(1, 1, 0), new Vector3(1, 0, 0), Math.PI / 4},
            // Rounding puts the cosine of these just beyond 1 and -1: held to the range, the
            // angle is 0 and pi, not NaN.
            {new Vector3(0.1f, 0.1f, 0.1f), new Vector3(0.1f, 0.1f, 0.1f), 0.0},
            {new Vector3(0.1f, 0.1f, 0.1f), new Vector3(-0.1f, -0.1f, -0.1f), Math.PI},
        };
        for (Object[] c : cases) {
            Vector3 a = (Vector3) c[0];
            Vector3 b = (Vector3) c[1];
            assertEquals(a + " to " + b, (Double) c[2], a.angle(b), 1e-6);
        }
    }

    @Test
    public void equalityAndText() {
        assertTrue(new Vector3(1, 2, 3).equals(new Vector3(1, 2, 3)));
        assertEquals(new Vector3(1, 2, 3).hashCode(), new Vector3(1, 2, 3).hashCode());
        assertEquals(new Vector3(0.0f, 0, 0).hashCode(), new Vector3(-0.0f, 0, 0).hashCode());
        assertNotEquals(new Vector3(1, 2, 3), new Vector3(1, 2, 4));
        assertFalse(new Vector3().equals("[x=0.0, y=0.0, z=0.0]"));
        assertEquals("[x=1.0, y=-2.5, z=3.0]", new Vector3(1, -2.5f, 3).toString());
    }
}
