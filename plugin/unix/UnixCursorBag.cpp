// The Unix cursor bag.
#include "plugin/unix/UnixCursorBag.h"

#include "plugin/Limits.h"
#include "scene/sprites/SpriteBank.h"

#include <array>
#include <utility>

namespace {

// Expands the index sequence so that each element is built with its own position, as
// CUnixNativeCursor has no default constructor. With 6 named kinds and 11 navigation cursors the
// indices run from 0 to 16.
template <size_t... I>
constexpr std::array<CUnixNativeCursor, sizeof...(I)> make_cursors(std::index_sequence<I...>) {
    return {CUnixNativeCursor(int32_t(I))...};
}

// Plain process-wide objects without state: after DestroyCursors a new library start finds them
// as before.
std::array<CUnixNativeCursor, kUnixNativeCursors> g_cursors =
    make_cursors(std::make_index_sequence<kUnixNativeCursors>());

// Relies on position and kind being the same number: PointPress is 2, so it yields element 2,
// whose GetKind answers PointPress again.
const CUnixNativeCursor* cursor(UnixCursorKind kind) { return &g_cursors[size_t(kind)]; }

}  // namespace

// native_ is null until the arrow is selected here; later calls dereference it unchecked, so no
// path may set it back to null.
CUnixCursorBag::CUnixCursorBag(bool focus) : focus_(focus) {
    // Made here and not in the base, so that the call reaches this class's version.
    SetNativeCursor(RvxCursorArrow, true, false);
}

CUnixCursorBag::~CUnixCursorBag() { RemoveSpriteCursors(); }

CUnixCursorBag::SpriteCursor* CUnixCursorBag::find(const CTvx_SpriteBank* bank) const {
    for (SWlistnode* n = sprite_cursors_.getfirst(); n; n = n->next)
        if (static_cast<SpriteCursor*>(n)->bank == bank) return static_cast<SpriteCursor*>(n);
    return nullptr;
}

const CTvx_SpriteBank* CUnixCursorBag::GetSelectedSpriteCursor() const {
    // Held across both reads, so that the entry cannot be removed between the test of sprite_ and
    // the use of its bank.
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return sprite_ ? sprite_->bank : nullptr;
}

UnixCursorKind CUnixCursorBag::GetSelectedNativeCursor() const {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    return native_->GetKind();
}

bool CUnixCursorBag::SetNativeCursor(RvxNativeCursor code, bool show, bool) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    // A selected sprite takes precedence: the native code is dropped, native_ stays as it was and
    // the answer is false.
    if (sprite_) {
        SetLatestCursor();
        return false;
    }
    switch (code) {
        case RvxCursorPoint: native_ = cursor(UnixCursorKind::Point); break;
        case RvxCursorPointPress: native_ = cursor(UnixCursorKind::PointPress); break;
        case RvxCursorV1Move:
        case RvxCursorV1Rotate:
        case RvxCursorV1Spin:
        case RvxCursorV1Zoom:
            if (!native_) native_ = cursor(UnixCursorKind::Arrow);
            break;
        default: native_ = cursor(UnixCursorKind::Arrow); break;
    }
    if (show) native_->Set();
    return true;
}

bool CUnixCursorBag::SetSpriteCursor(CTvx_SpriteBank* bank, bool show) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    if (bank) {
        if (SpriteCursor* entry = find(bank)) {
            sprite_ = entry;
            if (show) SetLatestCursor();
            return true;
        }
        // Only a bank without an entry resets the native choice. With Point selected, such a bank
        // leaves Arrow, while a null bank leaves Point.
        native_ = cursor(UnixCursorKind::Arrow);
    }
    sprite_ = nullptr;
    native_->Set();
    return false;
}

bool CUnixCursorBag::AddCursor(CTvx_SpriteBank* bank) {
    using tvx::plugin::kCursorBpp;
    using tvx::plugin::kCursorSide;
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!bank || find(bank)) return false;
    CTvx_Sprite* sprite = bank->Get(kCursorSide, kCursorSide, kCursorBpp);
    if (!sprite) return false;
    // One side over the limit is enough, and then both sides are set to kCursorSide, so the
    // proportions may change.
    if (sprite->GetWidth() > kCursorSide || sprite->GetHeight() > kCursorSide) sprite->Resize(kCursorSide, kCursorSide);
    return true;
}

void CUnixCursorBag::RemoveSpriteCursors() {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    SetNativeCursor(RvxCursorArrow, false, false);
    // Cleared before the list is emptied, so that sprite_ never points at a removed entry.
    sprite_ = nullptr;
    while (SWlistnode* n = sprite_cursors_.getfirst()) sprite_cursors_.remove(n);
}

void CUnixCursorBag::SetLatestCursor() {
    // SetNativeCursor and SetSpriteCursor call this with the lock already held, which a
    // non-recursive mutex would not allow.
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    // Neither form reaches X: the choice is only recorded.
    if (!sprite_) native_->Set();
}

// The elements stay in the array, so a native_ pointer held by a bag remains valid afterwards.
void CUnixCursorBag::DestroyCursors() {
    for (CUnixNativeCursor& c : g_cursors) c.Destroy();
}
