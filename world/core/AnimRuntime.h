// The world as its animation layer sees it: the channels, expression blocks, codecs and trackballs
// reach the node tree, the running channels, the codec registry, the file's animation version and
// the world's budget through it. It keeps what only they use: the exporter flag their records
// raise and the scene's radius that scales a trackball's drag.
#pragma once

#include "anim/AnimHost.h"

#include <cstdint>
#include <memory>

class CTvx_MotionChannels;
class CTvx_Object;
class SWcodecs;
class SWrootnode;

namespace tvx::world {

class AnimRuntime final : public SWanimhost {
public:
    // The root node, the running channels, the codec registry and the root container are the
    // world's, which makes and replaces them while this runtime lives; the animation version is
    // the one the world read from the file's animation header.
    AnimRuntime(const std::unique_ptr<SWrootnode>& root, const std::unique_ptr<CTvx_MotionChannels>& channels,
                const std::unique_ptr<SWcodecs>& codecs, const std::unique_ptr<CTvx_Object>& obj,
                const int32_t& animversion);
    AnimRuntime(const AnimRuntime&) = delete;
    AnimRuntime& operator=(const AnimRuntime&) = delete;

    SWrootnode* getrootnode() const override { return root_.get(); }
    CTvx_MotionChannels* getmotionchannels() const override { return channels_.get(); }
    int32_t getanimationversion() const override { return animversion_; }
    SWcodecs* getcodecs() override { return codecs_.get(); }
    // The root container's budget; none without a root container.
    std::shared_ptr<tvx::scene::WorldBudget> getbudget() const override;

    // Raised by the codecs whose records only the editor's exporter writes.
    void setexportedbyeditor(bool on) override { exportedbyeditor_ = on; }
    bool exportedbyeditor() const { return exportedbyeditor_; }

    // Half the size of every mesh node, summed over the node tree (a mesh in a named selection
    // counts again through it); 0 without a tree. Worked out again after setradiusstale, which
    // a load, a merge or a restored hierarchy calls.
    float getradius() override;
    void setradiusstale() { radiusstale_ = true; }

private:
    const std::unique_ptr<SWrootnode>& root_;
    const std::unique_ptr<CTvx_MotionChannels>& channels_;
    const std::unique_ptr<SWcodecs>& codecs_;
    const std::unique_ptr<CTvx_Object>& obj_;
    const int32_t& animversion_;

    bool exportedbyeditor_ = false;
    float radius_ = 0.0f;
    bool radiusstale_ = true;
};

}  // namespace tvx::world
