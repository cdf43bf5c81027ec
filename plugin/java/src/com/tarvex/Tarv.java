// The facade of the Java API: the one object of a class space that page and world code start
// from. It holds the class space's engine utility object and offers the page-level services.
package com.tarvex;

import com.tarvex.world.Resource;
import com.tarvex.world.Texture;

import java.awt.Image;
import java.awt.Toolkit;
import java.net.URL;

public final class Tarv {
    // Static, so each class space (each instance, each new player) has its own pair.
    private static boolean firstTime = true;
    private static TarvUtil cu;

    /** Made once per class space, by the page's side, with the instance's main object. */
    public Tarv(TarvexMain main) {
        synchronized (Tarv.class) {
            if (!firstTime) throw new RuntimeException("Can't create instance");
            cu = new TarvUtil(main);
            firstTime = false;
        }
    }

    /** The engine utility object of this class space; null before the facade is made. */
    public static TarvUtil getCU() {
        synchronized (Tarv.class) {
            return cu;
        }
    }

    /** The utility object, or IllegalStateException when the facade has not been made. */
    static TarvUtil util() {
        TarvUtil u = getCU();
        if (u == null) throw new IllegalStateException("No Tarv in this class space");
        return u;
    }

    /** The world's resource of that name decoded as a picture, as a texture image. */
    public static Image getImage(String resourceName) {
        TarvUtil u = util();
        byte[] bytes = new Resource(resourceName).getResource();
        if (bytes == null) throw new IllegalStateException("Resource " + resourceName + " cannot be read");
        Image image = Toolkit.getDefaultToolkit().createImage(bytes);
        return new TextureImage(u, image);
    }

    public static Image createImage(int width, int height) {
        return new TextureImage(util(), width, height);
    }

    public static Image createImage(Image image) {
        return new TextureImage(util(), image);
    }

    public static boolean isLoaded() {
        return util().isLoaded();
    }

    public static void showDocument(URL url) {
        util().showDocument(url, null);
    }

    public static void showDocument(URL url, String target) {
        util().showDocument(url, target);
    }

    public static void stopBlitting() {
        util().stopBlitting();
    }

    public static void resumeBlitting() {
        util().resumeBlitting();
    }

    /** The texture, found again by its name, becomes the world's background. */
    public static void setBackground(Texture texture, int mode) {
        TarvUtil u = util();
        u.setBackground(u.getTextureReference(texture.getName()), mode);
    }
}
