// Off-screen drawing surfaces that Java code of a world draws 2D pictures into: the world's list
// of surfaces and one surface of 32-bit pixels with its drawing contexts.
#pragma once

#include "fileformat/HandleTable.h"
#include "fileformat/List.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

struct _XDisplay;
class CTvx_Texture;
class SWgraphics;
class SWsurfaces;

class SWsurface : public SWlistnode {
public:
    // The handle Java knows the object by: 0 until it is first handed to Java; given back when
    // the object goes.
    tvx::HandleMember& javahandle() { return javahandle_; }
    ~SWsurface() override;

    // A new drawing context on the surface (whole-surface clip, black, "Helvetica" 11), kept in
    // the surface's list until deletegraphics or the surface's end; none when memory runs out.
    SWgraphics* getgraphics();
    // Removes and destroys one of the surface's contexts; nothing for none or another's.
    void deletegraphics(SWgraphics* graphics);

    uint32_t getid() const { return id_; }
    int32_t getwidth() const { return width_; }
    int32_t getheight() const { return height_; }
    SWsurfaces* getsurfaces() const { return owner_; }
    // The X display of the world's first window when the surface was made; none without one.
    _XDisplay* getdisplay() const { return display_; }
    // width x height words 0xAARRGGBB in host order, rows top to bottom.
    uint32_t* getpixels() { return pixels_.get(); }
    const uint32_t* getpixels() const { return pixels_.get(); }
    bool hastransparentcolor() const { return hastransparent_; }
    uint32_t gettransparentcolor() const { return transparent_; }
    const SWlist* getgraphicslist() const { return &graphics_; }

    // Takes width x height host-order words from the bytes as the picture, and the first pixel of
    // alpha 0 met from the last row up as the transparent colour. A source shorter than the
    // picture (or none) changes nothing, so a short Java array is refused rather than half copied.
    void acquire(const unsigned char* source, size_t bytes);
    // Copies nothing: the picture stays as it is.
    void acquire(CTvx_Texture* texture, int32_t x, int32_t y);
    // Copies all width x height words into the destination, which must hold them; the further
    // arguments are not used. Nothing for no destination.
    void render(unsigned char* destination, int32_t, int32_t, int32_t, int32_t, bool, bool);
    // Copies min(rows, height) rows of min(destination width, width) words into consecutive rows
    // of destination-width words, so nothing beyond destination width x rows words is written;
    // the further arguments are not used. Nothing for no destination or a width or row count
    // below 1.
    void render(unsigned char* destination, int32_t destination_width, int32_t rows, int32_t, int32_t, int32_t,
                int32_t, bool, bool);

    // Bracket every drawing operation; nothing is locked, callers keep a surface to one thread.
    void takeownership() {}
    void releaseownership() {}

private:
    friend class SWsurfaces;
    struct FreePixels {
        void operator()(uint32_t* p) const { std::free(p); }
    };

    SWsurface(uint32_t id, int32_t width, int32_t height, SWsurfaces* owner, _XDisplay* display,
              std::unique_ptr<uint32_t[], FreePixels> pixels);

    uint32_t id_;
    int32_t width_;
    int32_t height_;
    SWsurfaces* owner_;
    std::unique_ptr<uint32_t[], FreePixels> pixels_;
    bool hastransparent_ = false;
    uint32_t transparent_ = 0;
    _XDisplay* display_;
    SWlist graphics_;
    tvx::HandleMember javahandle_;
};

namespace tvx::render {

// Holds a surface's ownership for the scope of one drawing operation.
class SurfaceOwnership {
public:
    explicit SurfaceOwnership(SWsurface* surface) : surface_(surface) { surface_->takeownership(); }
    ~SurfaceOwnership() { surface_->releaseownership(); }
    SurfaceOwnership(const SurfaceOwnership&) = delete;
    SurfaceOwnership& operator=(const SurfaceOwnership&) = delete;

private:
    SWsurface* surface_;
};

}  // namespace tvx::render

class SWsurfaces : public SWlist {
public:
    // Where a new surface takes its X display from: the owning world's first window. No source,
    // or one that answers none, gives surfaces without a display, whose text is never drawn.
    using DisplaySource = std::function<_XDisplay*()>;

    explicit SWsurfaces(DisplaySource display = nullptr);

    // A new zeroed surface with the next id, appended to the list. None for a negative size, for
    // more than kMaxSurfacePixels pixels, or when memory runs out; a size of 0 makes an empty
    // surface. Ids count from 0 and advance only when a surface is made.
    SWsurface* addsurface(int32_t width, int32_t height);
    // Removes and destroys the surface with its contexts; nothing for none or another list's.
    void deletesurface(SWsurface* surface);
    // The surface with the id, or none.
    SWsurface* getsurface(uint32_t id) const;

private:
    uint32_t nextid_ = 0;
    DisplaySource display_;
};
