// A sub-world: another world file loaded into the running world.
package com.tarvex.world;

import com.tarvex.TarvUtil;
import com.tarvex.math.Matrix4x4;

public class World {
    protected int reference;

    private World(int reference) {
        this.reference = reference;
    }

    /** The sub-world of that name. */
    public static World getWorld(String name) {
        int reference = Node.util().getWorldReference(name);
        if (reference == 0) throw new NameNotFoundException(name);
        return new World(reference);
    }

    public static World loadWorld(String url, String name, String event) {
        return loadWorld(url, name, event, null, null);
    }

    public static World loadWorld(String url, String name, String event, Node parent) {
        return loadWorld(url, name, event, parent, null);
    }

    public static World loadWorld(String url, String name, String event, Matrix4x4 placement) {
        return loadWorld(url, name, event, null, placement);
    }

    /**
     * Asks for the world file at `url` as a sub-world named `name` (the list's own name when
     * null), under `parent` and placed by `placement` when given; `event` fires once it has merged.
     */
    public static World loadWorld(String url, String name, String event, Node parent, Matrix4x4 placement) {
        int reference = Node.util().loadWorld(url, name, event, parent == null ? 0 : parent.reference, placement);
        if (reference == 0) throw new IllegalStateException("Can't load world " + url);
        return new World(reference);
    }

    private TarvUtil live() {
        if (reference == 0) throw new IllegalStateException("World is not loaded");
        return Node.util();
    }

    /** Unloads every instance of the sub-world; the object then refers to none. */
    public void unloadWorld() {
        if (!live().unloadWorld(reference)) throw new IllegalStateException("Can't unload world");
        reference = 0;
    }

    public void setVisible(boolean visible) {
        if (!live().setWorldVisible(reference, visible)) throw new IllegalStateException("Can't change world visibility");
    }

    public boolean isVisible() {
        return live().isWorldVisible(reference);
    }

    // The names in the running world of what the sub-world brought, by their names in its file;
    // null when nothing of that name came in.

    public String getTextureName(String name) {
        return live().getWorldTextureName(reference, name);
    }

    public String getMaterialName(String name) {
        return live().getWorldMaterialName(reference, name);
    }

    public String getSceneGraphName(String name) {
        return live().getWorldSceneGraphName(reference, name);
    }

    public String getSoundName(String name) {
        return live().getWorldSoundName(reference, name);
    }

    public String getExpressionName(String name) {
        return live().getWorldExpressionName(reference, name);
    }

    public String getToolTipName(String name) {
        return live().getWorldToolTipName(reference, name);
    }

    public String getEventName(String name) {
        return live().getWorldEventName(reference, name);
    }

    public String getActionName(String name) {
        return live().getWorldActionName(reference, name);
    }

    public String getWorldName(String name) {
        return live().getWorldName(reference, name);
    }
}
