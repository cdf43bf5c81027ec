// A texture of the world, by name: its texels read and written, also from texture images.
package com.tarvex.world;

import com.tarvex.Tarv;
import com.tarvex.TextureImage;

import java.awt.Color;
import java.awt.Image;

public class Texture {
    public static final byte AA_DEFAULT = 0;
    public static final byte AA_IGNORE = 1;

    private final int reference;
    private final String name;
    private final int width;
    private final int height;

    /** Waits until the world has the texture, as a resource is waited for. */
    public Texture(String name) {
        reference = Resource.await(Node.util(), name, true);
        this.name = name;
        width = Node.util().getTextureWidth(reference);
        height = Node.util().getTextureHeight(reference);
    }

    public String getName() {
        return name;
    }

    public int getWidth() {
        return width;
    }

    public int getHeight() {
        return height;
    }

    /** The texels, row by row, as 0xRRGGBB words. */
    public int[] getTexture() {
        return Node.util().getTexture(reference);
    }

    /** Gives the texture to a texture image's surface. */
    public void getTexture(Image image) {
        if (!(image instanceof TextureImage))
            throw new RuntimeException("Image must be instance of class com.tarvex.TextureImage");
        Node.util().getTexture(reference, (TextureImage) image);
    }

    public void setTexture(int[] texels) {
        Node.util().setTexture(reference, texels);
    }

    public void setTexture(Image image) {
        setTexture(image, AA_DEFAULT);
    }

    /** The image's pixels become the texels; another image is first copied into a texture image. */
    public void setTexture(Image image, byte aa) {
        TextureImage texture = image instanceof TextureImage ? (TextureImage) image : (TextureImage) Tarv.createImage(image);
        Node.util().setTexture(reference, texture, aa);
    }

    public void replaceColor(RGB oldColor, RGB newColor) {
        replaceColor(oldColor, newColor, 0);
    }

    /** Texels whose channels each lie within `tolerance` of the old colour take the new one. */
    public void replaceColor(RGB oldColor, RGB newColor, int tolerance) {
        Node.util().replaceTextureColor(reference, oldColor, newColor, tolerance);
    }

    public void replaceColor(Color oldColor, Color newColor) {
        replaceColor(new RGB(oldColor), new RGB(newColor), 0);
    }

    public void replaceColor(Color oldColor, Color newColor, int tolerance) {
        replaceColor(new RGB(oldColor), new RGB(newColor), tolerance);
    }
}
