// The drawing context for runtimes before version 1.2.
package com.tarvex;

import java.text.AttributedCharacterIterator;

public class TextureGraphics1 extends TextureGraphics {
    protected TextureGraphics1(TextureImage image, int graphics) {
        super(image, graphics);
    }

    /** Styled text is not drawn: the iterator is walked to its end. */
    @Override
    public void drawString(AttributedCharacterIterator iterator, int x, int y) {
        for (char c = iterator.first(); c != AttributedCharacterIterator.DONE; c = iterator.next()) {}
    }
}
