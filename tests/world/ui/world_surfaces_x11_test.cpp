// Text on a world's drawing surfaces through a real X server: a world with one window on the test
// display, text in named families and in the "times" fallback (each checked against what the
// server holds), no font at all, empty, oversized and clipped texts, font reuse, and an X error
// inside the drawing that the process survives.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "render/surface/FontQuery.h"
#include "render/surface/Graphics.h"
#include "render/surface/Surface.h"
#include "support/render/SurfacePicture.h"
#include "support/TestNames.h"
#include "support/render/XTestDisplay.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

namespace {

using tvxtest::XTestDisplay;

constexpr uint32_t kInk = 0xFF102030u;  // setcolor(0x10, 0x20, 0x30)
constexpr int kWidth = 64;
constexpr int kHeight = 32;

using tvxtest::Picture;

Picture picture(const SWsurface* s) { return tvxtest::surface_picture(s, kInk); }
Picture blank() { return tvxtest::blank_picture(kWidth, kHeight); }

// What a server without the core fonts that build.sh installs lacks.
constexpr const char* kNoFont =
    "neither the \"fixed\" nor the \"times\" font (build.sh installs xfonts-base and xfonts-75dpi)";

// Records the names asked and the font found; with `refuse` every font is missing.
struct FontLog {
    static FontLog*& current() {
        static FontLog* log = nullptr;
        return log;
    }
    static XFontStruct* query(Display* display, const char* name) {
        FontLog* log = current();
        log->asked.push_back(name);
        if (log->refuse) return nullptr;
        XFontStruct* font = XLoadQueryFont(display, name);
        if (font) {
            log->found = name;
            log->font = font;
            ++log->loads;
            if (log->break_font) {
                // The server forgets the font; the context still holds its id.
                XUnloadFont(display, font->fid);
                XSync(display, False);
            }
        }
        return font;
    }

    std::vector<std::string> asked;
    std::string found;
    XFontStruct* font = nullptr;
    int loads = 0;
    bool refuse = false;
    bool break_font = false;
    tvx::render::FontQuery previous;
    FontLog() : previous(tvx::render::SetFontQuery(&query)) { current() = this; }
    ~FontLog() {
        tvx::render::SetFontQuery(previous);
        current() = nullptr;
    }
};

// Whether the server holds the family in the weight, slant and pixel sizes a context asks for.
bool server_has(Display* display, const std::string& family, int size) {
    const int first = std::min(size, 34);
    for (int s = first; s < first + 11; ++s) {
        const std::string pattern = "-*-" + family + "-medium-r-*-*-" + std::to_string(s) + "-*";
        int count = 0;
        char** names = XListFonts(display, pattern.c_str(), 1, &count);
        if (names) XFreeFontNames(names);
        if (count > 0) return true;
    }
    return false;
}

// The text's pixels drawn independently: glyphs into a one-bit pixmap with XDrawString, read
// back plane by plane, placed with the baseline at y and cut to the clip.
Picture expected_text(Display* display, XFontStruct* font, const char* text, int x, int y, int left, int top,
                      int right, int bottom) {
    Picture out = blank();
    const int length = int(std::string(text).size());
    int direction = 0, ascent = 0, descent = 0;
    XCharStruct overall{};
    XTextExtents(font, text, length, &direction, &ascent, &descent, &overall);
    const int w = overall.width, h = ascent + descent;
    if (w <= 0 || h <= 0) return out;
    const Window root = RootWindow(display, DefaultScreen(display));
    const Pixmap bits = XCreatePixmap(display, root, unsigned(w), unsigned(h), 1);
    XGCValues values{};
    values.foreground = 0;
    values.font = font->fid;
    GC gc = XCreateGC(display, bits, GCForeground | GCFont, &values);
    XFillRectangle(display, bits, gc, 0, 0, unsigned(w), unsigned(h));
    XSetForeground(display, gc, 1);
    XDrawString(display, bits, gc, 0, ascent, text, length);
    XImage* image = XGetImage(display, bits, 0, 0, unsigned(w), unsigned(h), 1, XYPixmap);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const int sx = x + c, sy = y + r - ascent;
            if (XGetPixel(image, c, r) && sx >= left && sx < right && sy >= top && sy < bottom && sx >= 0 &&
                sx < kWidth && sy >= 0 && sy < kHeight)
                out[size_t(sy)][size_t(sx)] = '#';
        }
    XDestroyImage(image);
    XFreeGC(display, gc);
    XFreePixmap(display, bits);
    return out;
}

// A world with one window on the test display and a surface with an inked context.
class SurfaceText : public ::testing::Test {
protected:
    void SetUp() override {
        TVX_REQUIRE_X(x_);
        const int screen = x_.screen_of_depth(24);
        TVX_REQUIRE_VISUAL(screen >= 0, "no screen of depth 24");
        native_ = x_.create_window(screen, kWidth, kHeight);
        record_ = x_.record(native_, kWidth, kHeight);
        world_.windows().newwindow(&record_, false, 1);
        surface_ = world_.getsurfaces()->addsurface(kWidth, kHeight);
        ASSERT_NE(surface_, nullptr);
        g_ = surface_->getgraphics();
        g_->setcolor(0x10, 0x20, 0x30);
        XTestDisplay::reset_errors();
    }
    Display* display() { return x_.display(); }

    XTestDisplay x_;
    Window native_ = 0;
    Tvx_XWindow record_{};
    SWworld world_;
    SWsurface* surface_ = nullptr;
    SWgraphics* g_ = nullptr;
};

TEST_F(SurfaceText, SurfacesTakeTheDisplayOfTheFirstWindow) {
    EXPECT_EQ(surface_->getdisplay(), display());
    EXPECT_EQ(g_->getdisplay(), display());
}

struct FamilyCase {
    const char* label;
    const char* family;
    int16_t size;
    const char* text;
    int x, y;
    std::vector<int> clip;  // setclip arguments, or none
};
void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.label; }

class SurfaceTextFamilies : public SurfaceText, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(SurfaceTextFamilies, DrawInTheFamilyTheServerHoldsOrInTimesOrNotAtAll) {
    const FamilyCase& c = GetParam();
    FontLog log;
    // The path that applies on this server: the family, else "times", else no text.
    std::string expected_family;
    if (server_has(display(), c.family, c.size))
        expected_family = c.family;
    else if (server_has(display(), "times", c.size))
        expected_family = "times";

    int left = 0, top = 0, right = kWidth, bottom = kHeight;
    if (!c.clip.empty()) {
        g_->setclip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        left = g_->getclipleft(), top = g_->getcliptop(), right = g_->getclipright(), bottom = g_->getclipbottom();
    }
    g_->setfont(c.family, 0, c.size);
    g_->drawtext(c.x, c.y, c.text);

    if (expected_family.empty()) {
        EXPECT_EQ(picture(surface_), blank());
        EXPECT_FALSE(g_->getfontloaded());
        EXPECT_EQ(log.loads, 0);
    } else {
        ASSERT_EQ(log.loads, 1);
        EXPECT_EQ(log.found.rfind("-*-" + expected_family + "-medium-r-", 0), 0u) << log.found;
        EXPECT_TRUE(g_->getfontloaded());
        const Picture expected = expected_text(display(), log.font, c.text, c.x, c.y, left, top, right, bottom);
        EXPECT_NE(expected, blank());
        EXPECT_EQ(picture(surface_), expected);
    }
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceTextFamilies,
    ::testing::Values(FamilyCase{"fixed", "fixed", 11, "Hi there", 2, 20, {}},
                      FamilyCase{"helvetica", "helvetica", 12, "Hello", 3, 18, {}},
                      FamilyCase{"missing family", "no-such-family", 12, "Fallback", 1, 16, {}},
                      FamilyCase{"cut at the edges", "fixed", 13, "WWWWWWWWWWWW", -3, 5, {}},
                      FamilyCase{"cut at the clip", "fixed", 13, "MMMM", 4, 16, {6, 8, 12, 5}}),
    tvxtest::NameByLabel());

TEST_F(SurfaceText, NoFontMeansNoText) {
    FontLog log;
    log.refuse = true;
    g_->setfont("fixed", 0, 13);
    g_->drawtext(2, 20, "no font");
    EXPECT_EQ(picture(surface_), blank());
    EXPECT_EQ(log.asked.size(), 22u);
    EXPECT_EQ(log.asked.back(), "-*-times-medium-r-*-*-23-*-*-*-*-*-*");
}

TEST_F(SurfaceText, EmptyOversizedAndMissingTextsDrawNothing) {
    FontLog log;
    g_->setfont("fixed", 0, 13);
    g_->drawtext(2, 20, "");
    g_->drawtext(2, 20, nullptr);
    TVX_REQUIRE_VISUAL(log.loads != 0, kNoFont);
    // Wider than 1000 pixels in any font of 11 pixels or more.
    g_->drawtext(0, 20, std::string(400, 'M').c_str());
    EXPECT_EQ(picture(surface_), blank());
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

TEST_F(SurfaceText, ALoadedFontIsKeptUntilItChanges) {
    FontLog log;
    g_->setfont("fixed", 0, 13);
    g_->drawtext(2, 20, "a");
    TVX_REQUIRE_VISUAL(log.loads != 0, kNoFont);
    const size_t asked = log.asked.size();
    g_->drawtext(2, 20, "b");
    EXPECT_EQ(log.asked.size(), asked);
    // The same font in other letters is no change.
    const std::string family = g_->getfamily();
    std::string upper = family;
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    g_->setfont(upper.c_str(), 0, 13);
    EXPECT_FALSE(g_->getfontchanged());
    g_->drawtext(2, 20, "c");
    EXPECT_EQ(log.loads, 1);
    EXPECT_EQ(log.asked.size(), asked);
    // Another size is, and the next text asks for a font again, from that size on.
    g_->setfont(family.c_str(), 0, 14);
    EXPECT_TRUE(g_->getfontchanged());
    g_->drawtext(2, 20, "d");
    ASSERT_GT(log.asked.size(), asked);
    EXPECT_EQ(log.asked[asked], "-*-" + family + "-medium-r-*-*-14-*-*-*-*-*-*");
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

TEST_F(SurfaceText, AnXErrorWhileDrawingMeansNoTextAndTheProcessGoesOn) {
    FontLog log;
    log.break_font = true;
    g_->setfont("fixed", 0, 13);
    g_->drawtext(2, 20, "broken");
    TVX_REQUIRE_VISUAL(log.loads != 0, kNoFont);
    EXPECT_EQ(picture(surface_), blank());
    // Freeing the font the server forgot is an error too, trapped as well.
    surface_->deletegraphics(g_);
    XSync(display(), False);
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

}  // namespace
