// A world's mouse cursors: each sprite bank is one cursor in several sizes and colour depths, and
// the world's list of banks is read from the interactivity block.
#pragma once

#include "fileformat/HandleTable.h"
#include "fileformat/List.h"
#include "scene/sprites/Sprite.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CTvx_HunkFile;

// A member of the world's bank list and the owning list of its sprites. No two sprites of a bank
// share colour depth, width and height.
class CTvx_SpriteBank : public SWlistnode, public SWlist {
public:
    // The handle Java knows the object by: 0 until it is first handed to Java; given back when
    // the object goes.
    tvx::HandleMember& javahandle() { return javahandle_; }
    CTvx_SpriteBank() = default;
    ~CTvx_SpriteBank() override = default;

    // The contents of a "72SB" record. False on a reader error or a sprite that fails.
    bool Load(CTvx_HunkFile* file);

    void SetName(const char* name);
    const char* GetName() const { return name_ ? name_->c_str() : nullptr; }
    uint32_t GetHandle() const { return handle_; }
    void SetHandle(uint32_t handle) { handle_ = handle; }
    CTvx_Sprite* GetFirst() const { return static_cast<CTvx_Sprite*>(getfirst()); }
    CTvx_SpriteBank* GetNext() const { return static_cast<CTvx_SpriteBank*>(SWlistnode::next); }

    // False when a sprite of the bank (other than `except`) has the same depth and size.
    bool CanAccept(const CTvx_Sprite* sprite) const { return CanAcceptExcept(sprite, nullptr); }
    bool CanAcceptExcept(const CTvx_Sprite* sprite, const CTvx_Sprite* except) const;
    // Appends (taking ownership) when CanAccept allows it.
    bool Add(CTvx_Sprite* sprite);
    // Puts `replacement` in the place of `old`, a sprite of this bank, which the caller then owns.
    // False when another sprite has the replacement's depth and size, or `old` is not in the bank.
    bool Replace(CTvx_Sprite* old, CTvx_Sprite* replacement);
    // The sprite that fits best: nearest depth first, then strictly nearer in both sizes. Null for
    // an empty bank.
    CTvx_Sprite* Get(int32_t width, int32_t height, int16_t bpp) const;
    // The budget the sprites a record brings are charged to (none: no limit).
    void SetBudget(std::shared_ptr<tvx::scene::WorldBudget> budget) { budget_ = std::move(budget); }

private:
    std::optional<std::string> name_;
    std::shared_ptr<tvx::scene::WorldBudget> budget_;
    uint32_t handle_ = 0;
    tvx::HandleMember javahandle_;
};

// The world's owning list of sprite banks.
class CTvx_Sprites : public SWlist {
public:
    CTvx_Sprites() = default;

    // The contents of the "72SS" record. False on a reader error or a bank that fails; the banks
    // read before it stay.
    bool Load(CTvx_HunkFile* file);

    CTvx_SpriteBank* GetFirst() const { return static_cast<CTvx_SpriteBank*>(getfirst()); }
    // The first bank with that handle, or null.
    CTvx_SpriteBank* Get(uint32_t handle) const;
    // The first bank whose name equals the text byte for byte; null text finds nothing.
    CTvx_SpriteBank* Get(const char* name) const;
    // A new empty bank "Cursor<n>" (n = banks held + 1) with a fresh handle, appended.
    CTvx_SpriteBank* CreateNewSprite();
    // The world's budget, which the banks a record brings charge their sprites to.
    void SetBudget(std::shared_ptr<tvx::scene::WorldBudget> budget) { budget_ = std::move(budget); }

private:
    std::shared_ptr<tvx::scene::WorldBudget> budget_;
};
