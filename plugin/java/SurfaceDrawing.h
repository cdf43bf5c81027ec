// What the drawing-surface natives do to a surface or drawing context once Java's values are
// read and the handles resolved: each drawing operation is bracketed by its surface's ownership
// calls, sizes are checked, sums of coordinates are computed without overflow, and arrays are
// never read past their ends. Nothing here knows Java.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class SWgraphics;
class SWsurface;
class SWsurfaces;

namespace tvx::plugin {

// Whether Java may make a surface of this size: each side 1 .. kMaxJavaSurfaceSide.
bool SurfaceSizeAllowed(int32_t width, int32_t height);
// Whether the world's surfaces leave room for one more of this size within kMaxJavaSurfacePixels.
bool SurfaceRoomFor(const SWsurfaces& surfaces, int32_t width, int32_t height);
// Whether the surface may have one more drawing context within kMaxJavaGraphicsPerSurface.
bool GraphicsRoomOn(const SWsurface& surface);
// start + extent computed in 64 bits and clamped to the 32-bit range.
int32_t ClampedEnd(int32_t start, int32_t extent);
// The pixel count of a surface.
size_t SurfacePixels(const SWsurface& surface);

// The surface takes its first width x height elements as its pixels; false, and nothing
// changed, when there are fewer.
bool SetSurfaceContent(SWsurface& surface, std::span<const int32_t> pixels);
// The surface's width x height pixels, replacing what `out` held.
void GetSurfaceContent(const SWsurface& surface, std::vector<int32_t>& out);

void SetColor(SWgraphics& g, int32_t r, int32_t g_, int32_t b);
void DrawLine(SWgraphics& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Lines between successive points of the first n, n cut to the shorter array; nothing for n of
// 1 or less.
void DrawPolyline(SWgraphics& g, std::span<const int32_t> xs, std::span<const int32_t> ys, int32_t n);
// Four lines round the rectangle, also when they have length 0.
void DrawRect(SWgraphics& g, int32_t x, int32_t y, int32_t w, int32_t h);
void FillRect(SWgraphics& g, int32_t x, int32_t y, int32_t w, int32_t h);
// The family (none: nothing), the low 8 bits of the style and the size cut to 16 bits.
void SetFont(SWgraphics& g, const char* family, int32_t style, int32_t size);
// Only on the GUI thread: text goes through the display's connection.
void DrawText(SWgraphics& g, int32_t x, int32_t y, const char* text);
void DrawSurface(SWgraphics& g, int32_t x, int32_t y, SWsurface& source);
void ClipRect(SWgraphics& g, int32_t x, int32_t y, int32_t w, int32_t h);
void SetClip(SWgraphics& g, int32_t x, int32_t y, int32_t w, int32_t h);

}  // namespace tvx::plugin
