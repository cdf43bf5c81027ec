// The world's click queue: button presses waiting for the hit test of the next drawn frame.
#pragma once

#include "fileformat/List.h"

#include <cstdint>

// One queued click, in window pixels (origin top left).
class TCheckHit : public SWlistnode {
public:
    TCheckHit() = default;
    TCheckHit(int16_t x_, int16_t y_, int32_t button_) : x(x_), y(y_), button(button_) {}

    TCheckHit* getnext() const { return static_cast<TCheckHit*>(next); }

    // Set once the click has been handed out for a hit test; the drawing step then drops it.
    bool taken = false;
    int16_t x = 0;
    int16_t y = 0;
    // The mouse button code (1 right, 2 left, 4 middle).
    int32_t button = 0;
};

// Clicks in arrival order; the list owns them.
class TCheckHitList : public SWlist {
public:
    TCheckHit* getfirst() const { return static_cast<TCheckHit*>(SWlist::getfirst()); }
    // Appends a click that is not taken yet.
    void push(int16_t x, int16_t y, int32_t button);
    // A new copy (not taken) of the first click that has not been handed out yet, which is marked
    // taken; none when every click has been. The caller deletes the copy. Taken clicks are
    // skipped, so a caller that asks again before dropping them gets the next click, never the
    // same one twice.
    TCheckHit* getnext();
    // Removes and destroys every taken click.
    void removetaken();
};
