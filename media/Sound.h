// The world's sounds as the interactivity layer sees them: a named sound with its script-visible
// properties, and the world's sound list with its lookups.
#pragma once

#include "interact/List.h"
#include "interact/Properties.h"
#include "interact/Text.h"

#include <cstdint>

class SWworld;

class CTvx_Sound : public SWproperties2, public SWlistnode {
public:
    CTvx_Sound() = default;
    explicit CTvx_Sound(const char* name) : name_(tvx::interact::copy_text(name)) {}

    const char* GetName() const { return name_.get(); }
    void SetName(const char* name) { name_ = tvx::interact::copy_text(name); }
    CTvx_Sound* GetNext() const { return static_cast<CTvx_Sound*>(next); }
    // A play has ended: the player's poll marks it, the sound-completion trigger takes it.
    void MarkCompletion() { completion_ = 1; }
    // Whether a play ended since the last call; the mark is cleared, so each end is seen once.
    bool GetCompletion() {
        const bool done = completion_ != 0;
        completion_ = 0;
        return done;
    }

private:
    tvx::interact::Text name_;
    uint8_t completion_ = 0;
};

class CTvx_Sounds : public SWproperties2 {
public:
    explicit CTvx_Sounds(SWworld* world) : world_(world) {}

    CTvx_Sound* GetFirst() const { return static_cast<CTvx_Sound*>(sounds_.getfirst()); }
    // Appends the sound; the list owns it.
    void Add(CTvx_Sound* sound);
    // The first sound whose name equals the text without regard to (ASCII) case; unnamed sounds
    // are passed over.
    CTvx_Sound* FindByName(const char* name) const;
    // Destroys every sound.
    void Clear();
    SWworld* GetWorld() const { return world_; }

private:
    SWworld* world_;
    SWlist sounds_;
};
