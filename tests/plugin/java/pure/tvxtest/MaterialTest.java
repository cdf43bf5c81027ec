// Colours and materials: the values a mesh material is read into and written from.
package tvxtest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotSame;
import static org.junit.Assert.fail;

import com.tarvex.world.Material;
import com.tarvex.world.MaterialData;
import com.tarvex.world.RGB;

import java.awt.Color;

import org.junit.Test;

public class MaterialTest {
    private static final float EPS = 1e-6f;

    private static void assertRGB(float r, float g, float b, RGB c) {
        assertEquals("R", r, c.R, EPS);
        assertEquals("G", g, c.G, EPS);
        assertEquals("B", b, c.B, EPS);
    }

    @Test
    public void colourConstructors() {
        assertRGB(0, 0, 0, new RGB());
        assertRGB(0.1f, 0.2f, 0.3f, new RGB(0.1f, 0.2f, 0.3f));
        // Each channel over 255: 51 / 255 = 0.2, 204 / 255 = 0.8.
        assertRGB(1, 0.2f, 0.8f, new RGB(new Color(255, 51, 204)));
    }

    @Test
    public void materialDataMakesItsOwnColours() {
        MaterialData d = new MaterialData();
        assertNotSame(d.ambient, d.diffuse);
        assertNotSame(d.diffuse, d.specular);
        assertNotSame(d.ambient, d.specular);
        d.SetAmbient(0.1f, 0.2f, 0.3f);
        d.SetDiffuse(0.4f, 0.5f, 0.6f);
        d.SetSpecular(0.7f, 0.8f, 0.9f);
        assertRGB(0.1f, 0.2f, 0.3f, d.ambient);
        assertRGB(0.4f, 0.5f, 0.6f, d.diffuse);
        assertRGB(0.7f, 0.8f, 0.9f, d.specular);
    }

    @Test
    public void materialConstantsGoToTheFieldsInOrder() {
        MaterialData d = new MaterialData();
        d.setMaterialConstants(4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
        assertEquals(4, d.renderMethod);
        float[] got = {d.kA, d.kD, d.kS, d.smoothness, d.transparancy, d.texOpacity, d.bump, d.reflection,
                       d.selfIllum, d.refraction, d.smoothAngle};
        for (int i = 0; i < got.length; ++i) assertEquals("value " + i, i + 1, got[i], 0);
    }

    @Test
    public void anUnchangedMaterialMarksEveryValue() {
        Material m = new Material(true);
        assertEquals(-1, m.getRenderMethod());
        assertEquals(Material.RM_UNCHANGED, m.getRenderMethod());
        float u = Material.UNCHANGED;
        assertEquals(1000.0f, u, 0);
        float[] values = {m.getSmoothness(), m.getTransparancy(), m.getBump(), m.getReflection(),
                          m.getSelfIllumination(), m.getRefraction(), m.getSmoothAngle()};
        for (float v : values) assertEquals(u, v, 0);
        assertRGB(u, u, u, m.getAmbient());
        assertRGB(u, u, u, m.getDiffuse());
        assertRGB(u, u, u, m.getSpecular());
    }

    @Test
    public void aPlainMaterialStartsAtZero() {
        Material m = new Material(false);
        assertEquals(0, m.getRenderMethod());
        assertEquals(0, m.getSmoothness(), 0);
        assertRGB(0, 0, 0, m.getDiffuse());
    }

    @Test
    public void renderMethods() {
        int[] accepted = {-1, 2, 3, 4, 5};
        for (int method : accepted) {
            Material m = new Material(false);
            m.setRenderMethod(method);
            assertEquals(method, m.getRenderMethod());
        }
        assertEquals(2, Material.RM_CONSTANTSHADING);
        assertEquals(3, Material.RM_FLATSHADING);
        assertEquals(4, Material.RM_GOURADSHADING);
        assertEquals(5, Material.RM_PHONGSHADING);
        int[] refused = {-2, 0, 1, 6, Integer.MIN_VALUE};
        for (int method : refused) {
            Material m = new Material(false);
            m.setRenderMethod(3);
            try {
                m.setRenderMethod(method);
                fail("render method " + method);
            } catch (IllegalArgumentException e) {
                assertEquals("unknown render method", e.getMessage());
            }
            assertEquals(3, m.getRenderMethod());
        }
    }

    /** One float setter and its getter. */
    private interface Setter {
        void set(Material m, float v);
    }

    private interface Getter {
        float get(Material m);
    }

    @Test
    public void floatValuesLieWithinZeroToOneOrAreUnchanged() {
        Setter[] setters = {
            (m, v) -> m.setSmoothness(v), (m, v) -> m.setTransparancy(v), (m, v) -> m.setBump(v),
            (m, v) -> m.setReflection(v), (m, v) -> m.setSelfIllumination(v), (m, v) -> m.setRefraction(v),
            (m, v) -> m.setSmoothAngle(v),
        };
        Getter[] getters = {
            Material::getSmoothness, Material::getTransparancy, Material::getBump, Material::getReflection,
            Material::getSelfIllumination, Material::getRefraction, Material::getSmoothAngle,
        };
        float[] accepted = {0, 0.25f, 1, 1000};
        float[] refused = {-0.01f, 1.01f, 999.99f, 1000.01f, Float.NaN, Float.POSITIVE_INFINITY, -1000};
        for (int i = 0; i < setters.length; ++i) {
            for (float v : accepted) {
                Material m = new Material(false);
                setters[i].set(m, v);
                assertEquals("setter " + i + " value " + v, v, getters[i].get(m), 0);
            }
            for (float v : refused) {
                Material m = new Material(false);
                setters[i].set(m, 0.5f);
                try {
                    setters[i].set(m, v);
                    fail("setter " + i + " value " + v);
                } catch (IllegalArgumentException e) {
                    assertEquals("Parameter outside of expected range", e.getMessage());
                }
                assertEquals(0.5f, getters[i].get(m), 0);
            }
        }
    }

    @Test
    public void colourSettersTakeAwtColoursFloatsAndRGB() {
        Material m = new Material(true);
        m.setAmbient(new Color(255, 0, 51));
        m.setDiffuse(0.1f, 0.2f, 0.3f);
        RGB specular = new RGB(0.4f, 0.5f, 0.6f);
        m.setSpecular(specular);
        specular.R = 0;  // the material keeps its own values
        assertRGB(1, 0, 0.2f, m.getAmbient());
        assertRGB(0.1f, 0.2f, 0.3f, m.getDiffuse());
        assertRGB(0.4f, 0.5f, 0.6f, m.getSpecular());
    }
}
