// The font-name service the viewer's font helper reaches on other systems; here names stand.
package com.tarvex;

public final class NNFontTool {
    private NNFontTool() {}

    public static String getFontName(String name, int style) {
        return name;
    }
}
