// Scene-graph nodes: look-ups by name, the class of each handle, names, the tree and positions.
package tvxtest;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import com.tarvex.math.Vector3;
import com.tarvex.world.Camera;
import com.tarvex.world.NameNotFoundException;
import com.tarvex.world.Node;
import com.tarvex.world.TarvEvent;
import com.tarvex.world.TarvObject;

import org.junit.Test;

public class NodeTest {
    // The classes looked up by name: an object, a camera, an event.
    private static Object find(int kind, String name) {
        switch (kind) {
            case 0:
                return new TarvObject(name);
            case 1:
                return new Camera(name);
            default:
                return new TarvEvent(name);
        }
    }

    @Test
    public void unknownNamesThrowWithTheName() {
        for (int kind = 0; kind < 3; ++kind) {
            try {
                find(kind, "Nowhere");
                fail("kind " + kind + " found Nowhere");
            } catch (NameNotFoundException e) {
                assertEquals("Nowhere", e.getMessage());
            }
        }
    }

    @Test
    public void handlesBecomeObjectsOfTheirType() {
        int seen = 0;
        Node first = Node.getFirstNode();
        assertNotNull(first);
        for (Node n = first; n != null; n = n.getNextSibling()) seen += check(n);
        assertEquals("tri and cam", 2, seen);
    }

    // Walks the subtree; answers how many of "tri" and "cam" it met.
    private static int check(Node n) {
        int seen = 0;
        if ("tri".equals(n.getName())) {
            assertTrue(n instanceof TarvObject);
            ++seen;
        } else if ("cam".equals(n.getName())) {
            assertTrue(n instanceof Camera);
            ++seen;
        } else {
            assertEquals(Node.class, n.getClass());
        }
        for (int i = 0; i < n.getChildCount(); ++i) seen += check(n.getChildAt(i));
        return seen;
    }

    @Test
    public void namesEqualityAndText() {
        TarvObject tri = new TarvObject("tri");
        assertEquals("tri", tri.getName());
        assertEquals(new TarvObject("tri"), tri);
        assertEquals(new TarvObject("tri").hashCode(), tri.hashCode());
        assertFalse(tri.equals(new Camera("cam")));
        assertEquals("com.tarvex.world.TarvObject[name=tri]", tri.toString());
        assertEquals("com.tarvex.world.Camera[name=cam]", new Camera("cam").toString());
        try {
            tri.setName(null);
            fail("null name taken");
        } catch (NullPointerException e) {
            assertEquals("tri", tri.getName());
        }
    }

    @Test
    public void aMissingChildThrowsWithItsIndex() {
        TarvObject tri = new TarvObject("tri");
        assertEquals(0, tri.getChildCount());
        try {
            tri.getChildAt(5);
            fail("child 5 found");
        } catch (IndexOutOfBoundsException e) {
            assertEquals("No node at index 5", e.getMessage());
        }
        Node parent = tri.getParent();
        assertNotNull(parent);
        // The group holds "tri" and "cam": index 5 is beyond them.
        assertTrue(parent.getChildCount() >= 2);
        assertTrue(parent.getChildCount() < 5);
        try {
            parent.getChildAt(5);
            fail("child 5 found");
        } catch (IndexOutOfBoundsException e) {
            assertEquals("No node at index 5", e.getMessage());
        }
        assertEquals(tri, parent.getChildAt(indexOf(parent, tri)));
    }

    private static int indexOf(Node parent, Node child) {
        for (int i = 0; i < parent.getChildCount(); ++i)
            if (parent.getChildAt(i).equals(child)) return i;
        return -1;
    }

    @Test
    public void positionsInLocalSpace() {
        TarvObject tri = new TarvObject("tri");
        Vector3 before = tri.getPosition(Node.LOCAL);
        try {
            tri.setPosition(Node.LOCAL, new Vector3(1, 2, 3));
            assertEquals(new Vector3(1, 2, 3), tri.getPosition(Node.LOCAL));
        } finally {
            tri.setPosition(Node.LOCAL, before);
        }
        // The camera stands at (0, 0, 10) in the world.
        Vector3 cam = new Camera("cam").getPosition(Node.WORLD);
        assertEquals(0, cam.getX(), 1e-4);
        assertEquals(0, cam.getY(), 1e-4);
        assertEquals(10, cam.getZ(), 1e-4);
    }

    @Test
    public void gettersAnswerNewObjects() {
        TarvObject tri = new TarvObject("tri");
        Vector3 a = tri.getPosition(Node.WORLD);
        a.setX(99);
        assertEquals(0, tri.getPosition(Node.WORLD).getX(), 1e-4);
        assertEquals(tri.getTransform(Node.WORLD), tri.getOrientation(Node.WORLD));
    }

    @Test
    public void aRenamedNodeIsFoundByItsNewName() {
        TarvObject tri = new TarvObject("tri");
        tri.setName("tri2");
        try {
            assertEquals(tri, new TarvObject("tri2"));
            assertEquals("tri2", tri.getName());
        } finally {
            tri.setName("tri");
        }
        assertEquals(tri, new TarvObject("tri"));
        new Camera("cam").setAsActive();
    }

    @Test
    public void matricesBetweenWorldAndNode() {
        Camera cam = new Camera("cam");
        com.tarvex.math.Matrix4x4 identity = new com.tarvex.math.Matrix4x4();
        identity.identity();
        // The camera stands at (0, 0, 10) unturned: its node space is the world moved by -10 in z.
        com.tarvex.math.Matrix4x4 inNode = cam.worldToNode(identity);
        assertEquals(-10, inNode.getValue(2, 3), 1e-4);
        com.tarvex.math.Matrix4x4 back = cam.nodeToWorld(inNode);
        assertEquals(0, back.getValue(2, 3), 1e-4);
        assertEquals(1, back.getValue(0, 0), 1e-4);
        // The argument stays as it was.
        assertEquals(new com.tarvex.math.Matrix4x4(identity), identity);
    }
}
