// The Unix cursor bag: it records the player's cursor choice and changes no X cursor, so the
// browser's own cursor stays in the window.
#pragma once

#include "fileformat/List.h"
#include "plugin/player/CursorBag.h"

#include <cstdint>
#include <mutex>

// The process-wide native cursors: arrow, point, point and press, clock, zoom, menu and eleven
// navigation cursors.
enum class UnixCursorKind : int32_t {
    Arrow,
    Point,
    PointPress,
    Clock,
    Zoom,
    Menu,
    FirstNavigation,
};
inline constexpr int32_t kUnixNavigationCursors = 11;
inline constexpr int32_t kUnixNativeCursors = int32_t(UnixCursorKind::FirstNavigation) + kUnixNavigationCursors;

// One native cursor resource. Its Unix form holds no X cursor: loading, setting and destroying it
// do nothing.
class CUnixNativeCursor {
public:
    explicit constexpr CUnixNativeCursor(int32_t index) : index_(index) {}
    UnixCursorKind GetKind() const { return UnixCursorKind(index_); }
    void Load() {}
    void Set() const {}
    void Destroy() {}

private:
    int32_t index_;
};

class CUnixCursorBag : public CRvxCursorBag {
public:
    // Starts with the arrow selected.
    explicit CUnixCursorBag(bool focus);
    ~CUnixCursorBag() override;

    // Resizes the bank's sprite nearest to the cursor size at full colour down to that size when
    // it is larger; false for a bank offered before or without sprites. No entry is kept, so a
    // bank offered again answers true again.
    bool AddCursor(CTvx_SpriteBank* bank) override;
    // Always ends with no sprite selected and answers false: the bag keeps no sprite cursors.
    bool SetSpriteCursor(CTvx_SpriteBank* bank, bool show) override;
    // Point and point-and-press select theirs, the navigation codes keep the selection, any
    // other code selects the arrow. `force` is not used.
    bool SetNativeCursor(RvxNativeCursor code, bool show, bool force) override;
    void AdjustCursorHotSpot(int32_t&, int32_t&) override {}
    void RemoveSpriteCursors() override;
    void SetLatestCursor() override;

    void WeHaveFocus(bool focus) { focus_ = focus; }
    bool HasFocus() const { return focus_; }
    // The recorded choice.
    UnixCursorKind GetSelectedNativeCursor() const;
    const CTvx_SpriteBank* GetSelectedSpriteCursor() const;

    // Releases the process-wide cursors at library shut-down; a later start uses them again.
    static void DestroyCursors();

private:
    // A bank registered as a sprite cursor.
    class SpriteCursor : public SWlistnode {
    public:
        explicit SpriteCursor(CTvx_SpriteBank* b) : bank(b) {}
        CTvx_SpriteBank* bank;
    };

    SpriteCursor* find(const CTvx_SpriteBank* bank) const;

    // Java threads select sprite cursors while the GUI thread changes the choice and the list:
    // every public operation holds the bag's own lock (recursive: operations call each other).
    mutable std::recursive_mutex lock_;
    const CUnixNativeCursor* native_ = nullptr;
    SpriteCursor* sprite_ = nullptr;
    SWlist sprite_cursors_;
    bool focus_;
};
