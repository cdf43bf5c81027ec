// Properties of "tri": reading each kind, the value selectors, writing, and the exceptions the
// results turn into.
package tvxtest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import com.tarvex.world.NameNotFoundException;
import com.tarvex.world.Property;
import com.tarvex.world.ReadOnlyException;
import com.tarvex.world.TarvObject;

import org.junit.Test;

public class PropertyTest {
    private static Property of(String name) {
        return Property.getNodeProperty(new TarvObject("tri"), name);
    }

    @Test
    public void eachKindReadsAsItsType() {
        Object[][] cases = {
            // name, type, editable
            {"Label", Property.STRING, true},
            {"Count", Property.INTEGER, true},
            {"On", Property.BOOLEAN, true},
            {"Speed", Property.FLOAT, true},
            {"Fixed", Property.INTEGER, false},
        };
        for (Object[] c : cases) {
            Property p = of((String) c[0]);
            assertEquals((String) c[0], c[1], p.getType());
            assertEquals((String) c[0], c[2], p.isEditable());
        }
        assertEquals("hello", of("Label").getString());
        assertEquals(42, of("Count").getInteger());
        assertTrue(of("On").getBoolean());
        assertEquals(2.5f, of("Speed").getFloat(), 0);
        assertEquals(7, of("Fixed").getInteger());
        // Values convert: the integer's text.
        assertEquals("42", of("Count").getString());
    }

    @Test
    public void namesThatMatchNothingThrowWithThePropertyName() {
        String[][] cases = {{"node", "Missing"}, {"node", "Secret"}, {"sound", "Volume"}, {"event", "Level"}};
        for (String[] c : cases) {
            try {
                if (c[0].equals("node")) of(c[1]);
                else if (c[0].equals("sound")) Property.getSoundProperty("NoSound", c[1]);
                else Property.getEventProperty("NoEvent", c[1]);
                fail(c[0] + " property " + c[1] + " found");
            } catch (NameNotFoundException e) {
                assertEquals(c[1], e.getMessage());
            }
        }
    }

    @Test
    public void selectorsOutsideTheRangeThrowBeforeAnyRead() {
        Property p = of("Count");
        for (int selector : new int[] {2, -2, 100, Integer.MIN_VALUE}) {
            for (int getter = 0; getter < 4; ++getter) {
                try {
                    if (getter == 0) p.getInteger(selector);
                    else if (getter == 1) p.getFloat(selector);
                    else if (getter == 2) p.getBoolean(selector);
                    else p.getString(selector);
                    fail("selector " + selector + " taken by getter " + getter);
                } catch (IllegalArgumentException e) {
                    // expected
                }
            }
        }
    }

    @Test
    public void writesChangeTheCurrentValueOnly() {
        Property p = of("Count");
        p.setInteger(43);
        try {
            assertEquals(43, p.getInteger(Property.CURRENT));
            assertEquals(43, p.getInteger());
            assertEquals(42, p.getInteger(Property.INITIAL));
        } finally {
            p.setInteger(42);
        }
        Property label = of("Label");
        label.setString("bye");
        assertEquals("bye", label.getString());
        label.setString("hello");
        Property on = of("On");
        on.setBoolean(false);
        assertFalse(on.getBoolean());
        on.setBoolean(true);
        Property speed = of("Speed");
        speed.setFloat(-1.25f);
        assertEquals(-1.25f, speed.getFloat(), 0);
        speed.setFloat(2.5f);
    }

    @Test
    public void aPropertyJavaMayOnlyReadRefusesEveryWrite() {
        Property p = of("Fixed");
        for (int setter = 0; setter < 4; ++setter) {
            try {
                if (setter == 0) p.setInteger(8);
                else if (setter == 1) p.setFloat(8);
                else if (setter == 2) p.setBoolean(true);
                else p.setString("8");
                fail("setter " + setter + " wrote");
            } catch (ReadOnlyException e) {
                // expected
            }
        }
        assertEquals(7, p.getInteger());
    }
}
