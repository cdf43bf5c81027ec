// The rows of the channel kinds an action can run and the rules they name: the look-ups before a
// run, what a run does for the named node, and what each movable node takes.
#include "world/events/ChannelKinds.h"

#include "anim/channels/MotionBVSpeech.h"
#include "anim/channels/MotionChannel.h"
#include "anim/channels/MotionKeyframes.h"
#include "anim/channels/MotionOrientationTrackTarget.h"
#include "anim/channels/MotionTrackball.h"
#include "anim/channels/MotionVertexKeyframes.h"
#include "mediadecode/BVSpeech.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "nodes/NodeWalk.h"
#include "scene/Object.h"
#include "world/events/ActionProcedures.h"

#include <array>
#include <cstddef>

namespace tvx::world {

namespace {

// A clone for this run alone, in the world's running list.
CTvx_MotionChannel* run_clone(ActionContext& context, CTvx_MotionChannel* channel) {
    CTvx_MotionChannel* clone = channel->Clone();
    if (!clone) return nullptr;
    clone->SetActionClone(true);
    context.getmotionchannels()->add(clone);
    return clone;
}

// The node's motion of that name, or its first for no name.
SWmotion* motion_for(SWmovable* m, const char* name) { return name ? m->getmotion(name) : m->getfirstmotion(); }

// A look-at finds its target by name at every run: the node may have come or gone.
void bind_look_target(CTvx_MotionChannel* channel, SWnode* root) {
    auto* look = dynamic_cast<CTvx_MotionOrientationTrackTarget*>(channel);
    if (!look || !root || !look->GetTargetName()) return;
    SWnode* target = root->findbyname(look->GetTargetName());
    look->SetTargetNode(target && (target->gettype() & nodes::kNodeMovable) ? static_cast<SWmovable*>(target) : nullptr);
}

// Over the node's subtree when the channel's hierarchy flag says so.
template <class Channel>
bool run_over_hierarchy(ActionContext&, CTvx_MotionChannel* channel, SWnode*) {
    auto* c = dynamic_cast<Channel*>(channel);
    return c && c->GetHierarchy();
}

// An exclusive trackball first takes every other trackball off the scene.
bool run_exclusive_trackball(ActionContext& context, CTvx_MotionChannel* channel, SWnode*) {
    if (auto* ball = dynamic_cast<CTvx_MotionTrackball*>(channel); ball && ball->GetExclusive())
        nodes::walk_nodes(context.getrootnode(), killtrackballs);
    return false;
}

// A speech channel finds its script by name once, and its face mesh and head at every run.
bool run_speech(ActionContext& context, CTvx_MotionChannel* channel, SWnode* node) {
    auto* speech = dynamic_cast<CTvx_MotionBVSpeech*>(channel);
    if (!speech) return false;
    if (!speech->GetScript() && speech->GetScriptName())
        speech->SetScript(findspeechscript(context.getobj(), speech->GetScriptName()));
    if (CTvx_BVSpeech* script = speech->GetScript()) {
        const char* skin = script->GetSkinName();
        SWnode* mesh = skin ? context.getrootnode()->findbyname(skin) : nullptr;
        // Only a mesh node has vertices for the face.
        speech->SetMesh(mesh && (mesh->gettype() & nodes::kNodeMesh) ? static_cast<SWmeshnode*>(mesh) : nullptr);
        speech->SetHeadNode(nodes::as_movable(node));
    }
    return false;
}

// A keyframe or jump-to clone given the node and its motion; none without that motion.
template <class Channel>
CTvx_MotionChannel* attach_motion(ActionContext& context, SWmovable* m, SWnode*, CTvx_MotionChannel* channel) {
    auto* keyed = dynamic_cast<Channel*>(channel);
    SWmotion* motion = keyed ? motion_for(m, keyed->GetMotionName()) : nullptr;
    auto* clone = motion ? static_cast<Channel*>(run_clone(context, channel)) : nullptr;
    if (clone) {
        clone->SetMotion(motion);
        clone->SetNode(m);
    }
    return clone;
}

// Only a mesh node with vertex frames takes a vertex channel.
CTvx_MotionChannel* attach_vertex(ActionContext& context, SWmovable* m, SWnode* node, CTvx_MotionChannel* channel) {
    if (!(node->gettype() & nodes::kNodeMesh)) return nullptr;
    SWvertexanim* store = static_cast<SWmeshnode*>(m)->getvertexanim();
    if (!store || !dynamic_cast<CTvx_MotionVertexKeyframes*>(channel)) return nullptr;
    auto* clone = static_cast<CTvx_MotionVertexKeyframes*>(run_clone(context, channel));
    if (!clone) return nullptr;
    clone->SetVertexAnim(store);
    clone->SetMesh(static_cast<SWmeshnode*>(m));
    return clone;
}

// A look-at clone turns the node it is attached to.
CTvx_MotionChannel* attach_look_at(ActionContext& context, SWmovable* m, SWnode*, CTvx_MotionChannel* channel) {
    if (!dynamic_cast<CTvx_MotionOrientationTrackTarget*>(channel)) return nullptr;
    auto* clone = static_cast<CTvx_MotionOrientationTrackTarget*>(run_clone(context, channel));
    if (clone) clone->SetNode(m);
    return clone;
}

constexpr bool kShared = true;
constexpr bool kCloned = false;

using namespace tvx::anim;

constexpr ChannelKindRow kRows[] = {
#define TVX_CHANNEL_KIND(kind, sharing, bind, run, attach) {kind, sharing, bind, run, attach},
#include "world/events/ChannelKinds.def"
#undef TVX_CHANNEL_KIND
};

// The row of each kind, so that a run costs no search; a kind of no row has the default row.
constexpr auto kIndex = [] {
    std::array<int16_t, 256> index{};
    index.fill(-1);
    for (size_t i = 0; i < std::size(kRows); ++i) index[kRows[i].kind] = int16_t(i);
    return index;
}();

constexpr bool kinds_unique() {
    for (size_t i = 0; i < std::size(kRows); ++i)
        for (size_t j = i + 1; j < std::size(kRows); ++j)
            if (kRows[i].kind == kRows[j].kind) return false;
    return true;
}
static_assert(kinds_unique(), "a channel kind has one row");

}  // namespace

bool run_on_node(ActionContext&, CTvx_MotionChannel*, SWnode*) { return false; }

// The engine's clone for this call is attached itself; a template never is: the action keeps it
// for its next run.
CTvx_MotionChannel* attach_itself(ActionContext& context, SWmovable*, SWnode*, CTvx_MotionChannel* channel) {
    return channel->IsActionClone() ? channel : run_clone(context, channel);
}

CTvx_MotionChannel* attach_clone(ActionContext& context, SWmovable*, SWnode*, CTvx_MotionChannel* channel) {
    return run_clone(context, channel);
}

const ChannelKindRow& channel_kind(uint8_t kind) {
    static constexpr ChannelKindRow kNoRow{0, kCloned, nullptr, run_on_node, attach_itself};
    return kIndex[kind] < 0 ? kNoRow : kRows[size_t(kIndex[kind])];
}

}  // namespace tvx::world
