// A drawing context on an off-screen surface: clip rectangle, colour and font, with lines, filled
// rectangles, other surfaces and text in X core fonts drawn through it.
#pragma once

#include "fileformat/HandleTable.h"
#include "fileformat/List.h"
#include "render/Config.h"

#include <cstdint>

struct _XDisplay;
class SWsurface;

class SWgraphics : public SWlistnode {
public:
    // The handle Java knows the object by: 0 until it is first handed to Java; given back when
    // the object goes.
    tvx::HandleMember& javahandle() { return javahandle_; }
    // Clip = the whole surface (none for no surface), colour black, font "Helvetica" 11 not yet
    // loaded, the surface's display. Every operation of a context without a surface does nothing.
    explicit SWgraphics(SWsurface* surface);
    // Frees its font on its own display.
    ~SWgraphics() override;

    SWsurface* getsurface() const { return surface_; }

    // Colour word 0xFF000000 + r x 65536 + g x 256 + b.
    void setcolor(unsigned char r, unsigned char g, unsigned char b);
    void settextcolor(unsigned char r, unsigned char g, unsigned char b) { setcolor(r, g, b); }
    // (family, style 2 bold | 4 oblique, pixel size): marks the font changed when none is loaded
    // or anything differs, the family compared without regard to case over its first
    // kFamilyChars characters. The family is kept to those characters with its first one in lower
    // case; none counts as the empty text.
    void setfont(const char* family, unsigned char style, int16_t size);
    // (x, y, w, h): the clip becomes that rectangle cut to the surface.
    void setclip(int32_t x, int32_t y, int32_t w, int32_t h);
    // (x, y, w, h): the clip is intersected with that rectangle; an empty result stays empty
    // (left <= right, top <= bottom).
    void cliprect(int32_t x, int32_t y, int32_t w, int32_t h);
    // Fills the pixels x0 <= x < x1, y0 <= y < y1 inside the clip: two corners, not a size.
    void drawfilledrectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Sets the pixels sampled every half pixel from (x0, y0) towards (x1, y1); the end point is not
    // drawn. The work is bounded by the clip, however long the line.
    void drawline(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Copies the source with its top left at (x, y) inside the clip, skipping the source's
    // transparent colour when it has one. The surface itself may be the source.
    void drawsurface(int32_t x, int32_t y, SWsurface* source);
    // Draws the text in the current font with its left edge at x and its baseline at y. Text
    // without a display, without a font, empty, wider than kMaxTextWidth or taller than
    // kMaxTextHeight pixels is not drawn, and an X error means no text; nothing is reported.
    // Only on the thread that owns the display's connection.
    void drawtext(int32_t x, int32_t y, const char* text);

    // The clip holds the pixels top <= y < bottom, left <= x < right.
    int32_t getcliptop() const { return top_; }
    int32_t getclipleft() const { return left_; }
    int32_t getclipbottom() const { return bottom_; }
    int32_t getclipright() const { return right_; }
    uint32_t getcolor() const { return color_; }
    unsigned char getred() const { return red_; }
    unsigned char getgreen() const { return green_; }
    unsigned char getblue() const { return blue_; }
    const char* getfamily() const { return family_; }
    unsigned char getstyle() const { return style_; }
    int16_t getsize() const { return size_; }
    bool getfontloaded() const { return fontloaded_; }
    bool getfontchanged() const { return fontchanged_; }
    _XDisplay* getdisplay() const { return display_; }

private:
    // Loads the font unless the one loaded still holds; false when neither the family nor
    // "times" has a font in the sizes tried.
    bool loadfont();
    void unloadfont();

    int32_t top_ = 0;
    int32_t left_ = 0;
    int32_t bottom_ = 0;
    int32_t right_ = 0;
    unsigned char red_ = 0;
    unsigned char green_ = 0;
    unsigned char blue_ = 0;
    SWsurface* surface_;
    uint32_t color_ = 0xFF000000u;
    _XDisplay* display_ = nullptr;
    unsigned long fontid_ = 0;
    // The loaded XFontStruct; Xlib's type has no tag to declare it by here.
    void* font_ = nullptr;
    bool fontloaded_ = false;
    bool fontchanged_ = true;
    unsigned char style_ = 0;
    int16_t size_ = 11;
    char family_[tvx::render::kFamilyChars + 1] = "Helvetica";
    tvx::HandleMember javahandle_;
};
