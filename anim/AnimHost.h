// What the channels, expression blocks and codecs of the animation layer ask of the running world
// they drive: its node tree, its running channels, the file's animation version and its
// exporter flag, its codec registry, the trackball's radius and the budget its records are
// charged to. The world's animation runtime implements it.
#pragma once

#include <cstdint>
#include <memory>

class CTvx_MotionChannels;
class SWcodecs;
class SWrootnode;

namespace tvx::scene {
class WorldBudget;
}

class SWanimhost {
public:
    // The node tree.
    virtual SWrootnode* getrootnode() const = 0;
    // The channels stepped every frame; none while the world is being made or unmade.
    virtual CTvx_MotionChannels* getmotionchannels() const = 0;
    // The animation header's version of the file being loaded.
    virtual int32_t getanimationversion() const = 0;
    // Set when a record shows that the file was written by the editor's exporter.
    virtual void setexportedbyeditor(bool on) = 0;
    // The codec registry the blocks' records are read through, or null when the world has none yet.
    virtual SWcodecs* getcodecs() = 0;
    // The scene's radius that scales a trackball's drag steps.
    virtual float getradius() = 0;
    // The world's budget (shared with its sub-worlds), which the key frames, vertex tracks and
    // tables the codecs expand are charged to; none for no limit.
    virtual std::shared_ptr<tvx::scene::WorldBudget> getbudget() const { return nullptr; }

protected:
    ~SWanimhost() = default;
};
