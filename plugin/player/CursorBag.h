// The cursor the player has chosen for each situation, and the bag that keeps that choice.
#pragma once

#include <cstdint>

class CTvx_SpriteBank;

// Native cursors the player asks for. Codes outside the list select the arrow.
enum RvxNativeCursor : int32_t {
    RvxCursorArrow = 1,
    RvxCursorPoint = 2,           // pointing hand, over objects that react to clicks
    RvxCursorPointPress = 3,      // pointing hand while the button is down
    RvxCursorV1Move = 4,          // the version-1 navigation modes
    RvxCursorV1Rotate = 5,
    RvxCursorV1Spin = 6,
    RvxCursorV1Zoom = 7,
    RvxCursorBusy = 9,            // while loading
    RvxCursorBusyAfterAbort = 10, // after a load was aborted
};

class CRvxCursorBag {
public:
    CRvxCursorBag() = default;
    CRvxCursorBag(const CRvxCursorBag&) = delete;
    CRvxCursorBag& operator=(const CRvxCursorBag&) = delete;

    virtual ~CRvxCursorBag() = default;
    // Offers a world's sprite bank as a cursor; false when it cannot become one.
    virtual bool AddCursor(CTvx_SpriteBank* bank) = 0;
    // Selects the sprite cursor of a bank; false when a native cursor is selected instead.
    virtual bool SetSpriteCursor(CTvx_SpriteBank* bank, bool show) = 0;
    // Selects a native cursor; false when a selected sprite cursor keeps its place.
    virtual bool SetNativeCursor(RvxNativeCursor code, bool show, bool force) = 0;
    virtual void AdjustCursorHotSpot(int32_t& x, int32_t& y) = 0;
    virtual void RemoveSpriteCursors() = 0;
    // Shows the selected cursor again.
    virtual void SetLatestCursor() = 0;
};
