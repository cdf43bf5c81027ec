// Mesh objects: axes, moves and turns at once, scale leaving the object as it is, visibility and
// materials.
package tvxtest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import com.tarvex.math.Matrix4x4;
import com.tarvex.math.Vector3;
import com.tarvex.world.Material;
import com.tarvex.world.Node;
import com.tarvex.world.RGB;
import com.tarvex.world.TarvEvent;
import com.tarvex.world.TarvObject;

import org.junit.Test;

public class TarvObjectTest {
    // Each form of rotate and scale, with the given axis.
    private static void turnOrScale(TarvObject o, int form, int axis) {
        TarvEvent none = null;
        switch (form) {
            case 0: o.rotate(axis, 0.5f); break;
            case 1: o.rotate(axis, 0.5f, 0.0); break;
            case 2: o.rotate(axis, 0.5f, 0.0, none); break;
            case 3: o.rotate(axis, 0.5f, 0.0, false); break;
            case 4: o.scale(axis, 2.0f); break;
            case 5: o.scale(axis, 2.0f, 0.0); break;
            case 6: o.scale(axis, 2.0f, 0.0, none); break;
            default: o.scale(axis, 2.0f, 0.0, false); break;
        }
    }

    @Test
    public void anUndefinedAxisThrowsInEveryForm() {
        TarvObject tri = new TarvObject("tri");
        Matrix4x4 before = tri.getTransform(Node.LOCAL);
        for (int form = 0; form < 8; ++form)
            for (int axis : new int[] {-1, 3, 100}) {
                try {
                    turnOrScale(tri, form, axis);
                    fail("form " + form + " took axis " + axis);
                } catch (IllegalArgumentException e) {
                    assertEquals("Undefined axis", e.getMessage());
                }
            }
        assertEquals(before, tri.getTransform(Node.LOCAL));
    }

    @Test
    public void everyFormOfScaleLeavesTheObjectAsItIs() {
        TarvObject tri = new TarvObject("tri");
        Matrix4x4 before = tri.getTransform(Node.LOCAL);
        for (int form = 4; form < 8; ++form)
            for (int axis = TarvObject.X; axis <= TarvObject.Z; ++axis) turnOrScale(tri, form, axis);
        tri.scale(TarvObject.Y, 3.0f, 2.0, true);
        tri.stopScaling();
        assertEquals(before, tri.getTransform(Node.LOCAL));
    }

    @Test
    public void moveAndTurnAtOnce() {
        TarvObject tri = new TarvObject("tri");
        Matrix4x4 before = tri.getTransform(Node.LOCAL);
        try {
            tri.translate(1, 2, 3);
            Vector3 p = tri.getPosition(Node.LOCAL);
            assertEquals(before.getValue(0, 3) + 1, p.getX(), 1e-4);
            assertEquals(before.getValue(1, 3) + 2, p.getY(), 1e-4);
            assertEquals(before.getValue(2, 3) + 3, p.getZ(), 1e-4);
            Matrix4x4 moved = tri.getOrientation(Node.LOCAL);
            tri.rotate(TarvObject.Z, (float) (Math.PI / 2));
            Matrix4x4 turned = tri.getOrientation(Node.LOCAL);
            assertNotEquals(moved, turned);
            // A turn keeps the position.
            assertEquals(p.getX(), turned.getValue(0, 3), 1e-4);
            assertEquals(p.getY(), turned.getValue(1, 3), 1e-4);
        } finally {
            tri.setTransform(Node.LOCAL, before);
        }
        assertEquals(before, tri.getTransform(Node.LOCAL));
    }

    @Test
    public void visibilityAndBoundingBox() {
        TarvObject tri = new TarvObject("tri");
        assertTrue(tri.isVisible());
        tri.setVisible(false);
        assertFalse(tri.isVisible());
        tri.setVisible(true);
        assertTrue(tri.isVisible());
        assertFalse(tri.isBoundingBoxVisible());
        tri.setBoundingBoxVisible(true);
        assertTrue(tri.isBoundingBoxVisible());
        tri.setBoundingBoxVisible(false);
        assertFalse(tri.isBoundingBoxVisible());
    }

    @Test
    public void theMeshCorners() {
        TarvObject tri = new TarvObject("tri");
        assertEquals(new Vector3(-5, -5, 0), tri.getMinVertexPosition());
        assertEquals(new Vector3(5, 5, 0), tri.getMaxVertexPosition());
    }

    private static void assertSameMaterial(Material a, Material b) {
        assertEquals(a.getRenderMethod(), b.getRenderMethod());
        assertEquals(a.getSmoothness(), b.getSmoothness(), 0);
        assertEquals(a.getTransparancy(), b.getTransparancy(), 0);
        RGB[] ca = {a.getAmbient(), a.getDiffuse(), a.getSpecular()};
        RGB[] cb = {b.getAmbient(), b.getDiffuse(), b.getSpecular()};
        for (int i = 0; i < 3; ++i) {
            assertEquals(ca[i].R, cb[i].R, 0);
            assertEquals(ca[i].G, cb[i].G, 0);
            assertEquals(ca[i].B, cb[i].B, 0);
        }
    }

    @Test
    public void materialsReadAndAnUnchangedMaterialChangesNothing() {
        TarvObject tri = new TarvObject("tri");
        assertEquals(1, tri.getMaterialCount());
        Material m = tri.getMaterialAt(0);
        assertEquals(Material.RM_CONSTANTSHADING, m.getRenderMethod());
        assertEquals(1.0f, m.getDiffuse().R, 1e-3);
        assertEquals(0.5f, m.getDiffuse().G, 1e-3);
        assertEquals(0.25f, m.getDiffuse().B, 1e-3);
        tri.setMaterialAt(0, new Material(true), false, false);
        assertSameMaterial(m, tri.getMaterialAt(0));
        // No material 5: the data stays as made.
        Material none = tri.getMaterialAt(5);
        assertEquals(0, none.getRenderMethod());
    }
}
