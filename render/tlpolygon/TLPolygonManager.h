// The chain of a frame's TL polygon lists, joined at scene end into one list for the rasterizer.
#pragma once

#include "render/tlpolygon/TLPolygonList.h"

class CTvx_TLPolygonManager {
public:
    CTvx_TLPolygonManager();
    virtual ~CTvx_TLPolygonManager();
    CTvx_TLPolygonManager(const CTvx_TLPolygonManager&) = delete;
    CTvx_TLPolygonManager& operator=(const CTvx_TLPolygonManager&) = delete;

    // A new empty list (sort mode 0) at the end of the chain. Lists of earlier frames are reused,
    // in the order they were first made, with the pools they grew.
    CTvx_TLPolygonList* AllocTLPolygonList();
    // The first list of the chain; the chain tail (whose next list is null) when there is none.
    CTvx_TLPolygonList* GetTLPolygonList() { return chain_head_.next_list_; }
    bool HasLists() const { return chain_head_.next_list_ != &chain_tail_; }
    // Moves the polygons of every later list, in chain order, to the end of the first list.
    void ConcatenateLists();
    // Empties every list and takes them all off the chain; the argument is not used. The lists
    // and their pools are kept for the next frame.
    void FlushTLPolygons(bool unused = false);

private:
    CTvx_TLPolygonList chain_head_;
    CTvx_TLPolygonList chain_tail_;
    // Flushed lists waiting for reuse, linked through next_list_ in the order they were made.
    CTvx_TLPolygonList* spare_ = nullptr;
};
