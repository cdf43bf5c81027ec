// The font family a drawing surface is asked for, from a Java font.
package com.tarvex;

import java.awt.Font;
import java.lang.reflect.Method;

public final class FontTool {
    private FontTool() {}

    /**
     * The font's name. Only a Windows system under a Netscape Java machine maps it through the
     * page side's font helper, reached by reflection so that the API links without it; any
     * failure there keeps the font's name.
     */
    public static String getFontName(Font font) {
        if (font == null) return null;
        String name = font.getName();
        try {
            if (!firstWordIs(System.getProperty("os.name"), "Windows")
                    || !firstWordIs(System.getProperty("java.vendor"), "Netscape"))
                return name;
            Class<?> helper = Class.forName("com.tarvex.NNFontTool");
            Method method = helper.getMethod("getFontName", String.class, int.class);
            Object mapped = method.invoke(null, name, Integer.valueOf(0));
            if (!(mapped instanceof String)) return name;
            String text = (String) mapped;
            int comma = text.indexOf(',');
            return comma >= 0 ? text.substring(0, comma) : text;
        } catch (Exception | LinkageError e) {
            return name;
        }
    }

    /** Whether the text up to its first blank is `word`, ignoring case. */
    static boolean firstWordIs(String text, String word) {
        if (text == null) return false;
        int blank = text.indexOf(' ');
        String first = blank >= 0 ? text.substring(0, blank) : text;
        return first.equalsIgnoreCase(word);
    }
}
