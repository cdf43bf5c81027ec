// A world's drawing surfaces without a window: the list is there from the start, its surfaces
// have no display, and their text fails quietly.
#include <gtest/gtest.h>

#include "render/surface/FontQuery.h"
#include "render/surface/Graphics.h"
#include "render/surface/Surface.h"
#include "world/core/World.h"

namespace {

int queries = 0;
XFontStruct* counting_query(Display*, const char*) {
    ++queries;
    return nullptr;
}

TEST(WorldSurfaces, AWorldWithoutAWindowGivesSurfacesWithoutADisplay) {
    SWworld world;
    SWsurfaces* surfaces = world.getsurfaces();
    ASSERT_NE(surfaces, nullptr);
    EXPECT_EQ(surfaces->getnumelements(), 0);

    SWsurface* s = surfaces->addsurface(8, 4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getid(), 0u);
    EXPECT_EQ(s->getdisplay(), nullptr);
    SWgraphics* g = s->getgraphics();
    g->setcolor(1, 2, 3);
    const tvx::render::FontQuery previous = tvx::render::SetFontQuery(&counting_query);
    queries = 0;
    g->drawtext(0, 3, "text");
    tvx::render::SetFontQuery(previous);
    EXPECT_EQ(queries, 0);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(s->getpixels()[i], 0u);
    // The world deletes what is left with its surfaces (the sanitizer run sees a leak otherwise).
    surfaces->addsurface(2, 2)->getgraphics();
}

}  // namespace
