// The motion and camera procedures of the action catalogue, with the node steps they apply.
#include "world/events/ActionProcedures.h"

#include "anim/channels/MotionChannel.h"
#include "anim/channels/MotionOldFashion.h"
#include "fileformat/io/Bytes.h"
#include "interact/actions/ActionNodes.h"
#include "interact/values/Property.h"
#include "interact/events/RunningSequence.h"
#include "mediadecode/BVSpeech.h"
#include "media/Sound.h"
#include "scene/nodes/Camera.h"
#include "scene/Object.h"
#include "nodes/CameraNode.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "nodes/NodeWalk.h"
#include "world/ui/Window.h"
#include "world/ui/Windows.h"
#include "world/core/WorldReset.h"
#include "world/events/ChannelKinds.h"
#include "anim/channels/MovableSync.h"

#include <cstring>

namespace tvx::world {

namespace {

using tvx::interact::ActionCall;

// Null when the call carries no text, when there is no root node or when the name is not found.
// The procedures below rely on this one result for all three cases.
SWnode* named_node(ActionContext& context, const ActionCall& call) {
    const char* name = call.parameter.text;
    return name && context.getrootnode() ? context.getrootnode()->findbyname(name) : nullptr;
}

// The legacy controller of the named movable node, made when missing; none for another node.
CTvx_MotionOldFashion* named_legacy(ActionContext& context, const ActionCall& call) {
    SWmovable* m = nodes::as_movable(named_node(context, call));
    return m ? tvx::anim::getoldfashioncontroller(m, context.getanimhost(), true) : nullptr;
}

// Ends every sequence waiting behind a legacy action of the kind whose text parameter is the
// name; it is removed at the end of the frame.
void finish_waiting(ActionContext& context, int32_t kind, const char* name) {
    // Only a sequence's current step counts: one that reaches such an action later runs on. The
    // sequences are flagged, not unlinked, so the list can be walked while this happens. The name
    // must not be null; both callers come here only after it has led to a node.
    for (SWrunningsequence* s = context.getfirstsequence(); s; s = static_cast<SWrunningsequence*>(s->next)) {
        SWactionnode* step = s->GetCurrent();
        if (step && step->kind && step->kind->gettype() == kind && step->findtextparameter(name)) s->SetFinished(true);
    }
}

constexpr int32_t kLegacyTranslation = interact::kActionOldTranslation;
constexpr int32_t kLegacyRotation = interact::kActionOldRotation;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Node steps

void nodeplaymotion(SWnode* node, ActionContext& context, SWplayactionnode* action) {
    SWmovable* m = nodes::as_movable(node);
    // A walk over a subtree brings nodes of other kinds too; they are passed over without ending
    // the walk.
    if (!m) return;
    if (CTvx_MotionOldFashion* legacy = tvx::anim::getoldfashioncontroller(m, context.getanimhost(), true))
        legacy->StartPlayAction(action);
}

void nodeseekmotion(SWnode* node, ActionContext& context, SWseekactionnode* action) {
    SWmovable* m = nodes::as_movable(node);
    if (!m) return;
    if (CTvx_MotionOldFashion* legacy = tvx::anim::getoldfashioncontroller(m, context.getanimhost(), true))
        legacy->StartSeekAction(action);
}

void nodestopmotion(SWnode* node) {
    SWmovable* m = nodes::as_movable(node);
    if (!m) return;
    // No host and false: the controller is only looked up, never made. A node without one has no
    // legacy play to stop.
    if (CTvx_MotionOldFashion* legacy = tvx::anim::getoldfashioncontroller(m, nullptr, false)) legacy->StopPlayAction();
}

void setnodemotion(SWnode* node, bool play) {
    SWmovable* m = nodes::as_movable(node);
    // With play true nothing happens at all; starting a motion is left to nodeplaymotion, which
    // has the action's settings.
    if (!m || play) return;
    if (CTvx_MotionOldFashion* legacy = tvx::anim::getoldfashioncontroller(m, nullptr, false)) legacy->StopPlayAction();
}

void motprop_resetex(SWnode* node, bool rotation, bool translation) {
    SWmovable* m = nodes::as_movable(node);
    if (!m || (!rotation && !translation)) return;
    // The qualifier picks the lookup among the node's properties; the plain findbyname used in
    // named_node searches for nodes.
    SWproperty2* property = m->SWproperties2::findbyname("Transform");
    CTvx_Matrix initial;
    // Without the property or a recorded initial value the node keeps its present transform.
    if (!property || !property->getinitialvalue(initial)) return;
    CTvx_Matrix result = initial;
    // Take an initial transform unturned at (0,0,0) and a node now turned at (5,0,0). Rotation
    // alone gives unturned at (5,0,0), translation alone gives turned at (0,0,0), and both give
    // the initial matrix as it is. Resetting rotation takes everything but the translation from
    // the initial matrix, so a scale held there comes back too.
    if (!translation)
        result.settranslation(m->gettranslation());
    else if (!rotation) {
        result = m->gettransform();
        result.settranslation(initial.gettranslation());
    }
    m->settransform(result);
}

void noderefreshframe(SWnode* node, ActionContext& context) {
    if (!node) return;
    // The channels are applied first, so that MoveTheNodes passes on the new pose and not the one
    // from before.
    context.PlayNodeFrame(node, true);
    context.MoveTheNodes(node);
}

void killtrackballs(SWnode* node) {
    SWmovable* m = nodes::as_movable(node);
    if (!m) return;
    for (SWcontrollernode* entry = m->getfirstcontroller(); entry;) {
        // Fetched before the entry can be removed, as its link must not be read afterwards.
        SWcontrollernode* following = entry->getnext();
        if (CTvx_MotionChannel* channel = tvx::anim::motion_channel(entry->getchannel()); channel && channel->GetType() == tvx::anim::kChannelTrackball) {
            // The channel is stopped and doomed while this entry still leads to it. Deletion is
            // left to the frame, so nothing is freed in the middle of the walk.
            channel->Stop();
            channel->Doom();
            m->removecontroller(entry);
        }
        entry = following;
    }
}

CTvx_BVSpeech* findspeechscript(CTvx_Container* from, const char* name) {
    if (!from || !name) return nullptr;
    // The id is tested before the dynamic_cast, so the cast is tried on script containers only.
    // Scripts without a name are skipped, the comparison is case-sensitive, and the first match
    // wins.
    constexpr uint32_t kScript = tvx::fourcc("BVSH");
    // Enumerate walks the siblings too, depth first and without recursion: a container can have
    // many thousands of siblings.
    for (CTvx_Container* c = from; c; c = c->Enumerate(from))
        if (c->HasID(kScript))
            if (auto* script = dynamic_cast<CTvx_BVSpeech*>(c);
                script && script->GetName() && std::strcmp(script->GetName(), name) == 0)
                return script;
    return nullptr;
}

void attachcontrollerclone(SWnode* node, ActionContext& context, CTvx_MotionChannel* channel) {
    SWmovable* m = nodes::as_movable(node);
    if (!m || !channel) return;
    // The kind's row decides what is attached, and null means this node gets nothing. From here on
    // attach is the channel that plays on the node, while channel is the action's own and only
    // supplies the sequence.
    CTvx_MotionChannel* attach = channel_kind(channel->GetType()).attach(context, m, node, channel);
    if (!attach) return;
    // A track that is already set is kept; otherwise it is looked up by the stored name, provided
    // the world has sounds.
    if (!attach->GetSoundTrack() && attach->GetSoundTrackName())
        if (CTvx_Sounds* sounds = context.getsounds()) attach->SetSoundTrack(sounds->FindByName(attach->GetSoundTrackName()));
    attach->Play();
    // The sequence is known to the action's channel, so it is handed on to the attached one. Block
    // is called once for each attached channel: a subtree with three attaching nodes blocks the
    // sequence three times, and each channel has its own UnBlock to answer for.
    SWrunningsequence* sequence = channel->GetRunningSequence();
    attach->SetRunningSequence(sequence);
    if (sequence) sequence->Block();
    // The inner call runs first: the channel is added to the node, and the entry that results is
    // what InitFrameData prepares.
    attach->InitFrameData(m, m->addcontroller(attach));
}

// ---------------------------------------------------------------------------------------------
// Procedures

bool action_reset(ActionContext& context, const ActionCall& call) {
    auto* settings = call.node<SWresetactionnode>();
    SWnode* node = named_node(context, call);
    // As in the other procedures here, true is returned even when there is nothing to act on, so
    // the result does not tell whether anything changed.
    if (!settings || !node) return true;
    // The legacy form covers the whole subtree and ignores the subtree, rotation and translation
    // settings. It makes three full walks, so every legacy play in the subtree has stopped before
    // any motion or transform is reset.
    if (settings->legacyfull) {
        nodes::walk_nodes(node, [](SWnode* n) { setnodemotion(n, false); });
        nodes::walk_nodes(node, resetmotions);
        nodes::walk_nodes(node, [](SWnode* n) { motprop_resetex(n, true, true); });
    } else {
        auto reset = [rotation = settings->resetrotation, translation = settings->resettranslation](SWnode* n) {
            motprop_resetex(n, rotation, translation);
        };
        if (settings->subtree)
            nodes::walk_nodes(node, reset);
        else
            nodes::visit_node(node, reset);
    }
    // Only the named node is refreshed here, even when the reset went over its whole subtree.
    nodes::visit_node(node, [&context](SWnode* n) { noderefreshframe(n, context); });
    context.windows().InvalidateAntialiasing(false);
    return true;
}

bool motion_playsingle(ActionContext& context, const ActionCall& call) {
    auto* play = call.node<SWplayactionnode>();
    SWnode* node = named_node(context, call);
    if (!play || !node) return true;
    // Every node's controller receives the same action node, not a copy for each.
    auto start = [&context, play](SWnode* n) { nodeplaymotion(n, context, play); };
    if (play->subtree)
        nodes::walk_nodes(node, start);
    else
        nodes::visit_node(node, start);
    return true;
}

bool motion_seekmotion(ActionContext& context, const ActionCall& call) {
    auto* seek = call.node<SWseekactionnode>();
    SWnode* node = named_node(context, call);
    if (!seek || !node) return true;
    auto start = [&context, seek](SWnode* n) { nodeseekmotion(n, context, seek); };
    if (seek->subtree)
        nodes::walk_nodes(node, start);
    else
        nodes::visit_node(node, start);
    return true;
}

bool motion_stopsingle(ActionContext& context, const ActionCall& call) {
    // Always the whole subtree, whether or not the play was started with the subtree setting; no
    // settings are read from the call.
    if (SWnode* node = named_node(context, call)) nodes::walk_nodes(node, nodestopmotion);
    return true;
}

bool motion_translate(ActionContext& context, const ActionCall& call) {
    auto* translate = call.node<SWtranslateactionnode>();
    if (!translate) return true;
    // Translation acts on the named node alone, with no subtree walk, and makes the legacy
    // controller if the node has none.
    if (CTvx_MotionOldFashion* legacy = named_legacy(context, call)) legacy->StartTranslateAction(translate);
    return true;
}

bool motion_rotate(ActionContext& context, const ActionCall& call) {
    auto* rotate = call.node<SWrotateactionnode>();
    if (!rotate) return true;
    if (CTvx_MotionOldFashion* legacy = named_legacy(context, call)) legacy->StartRotateAction(rotate);
    return true;
}

bool motion_stoptranslate(ActionContext& context, const ActionCall& call) {
    // This lookup makes a missing controller even for a stop. A name that leads to no movable node
    // ends here, so sequences waiting behind such a name are not finished.
    CTvx_MotionOldFashion* legacy = named_legacy(context, call);
    if (!legacy) return true;
    legacy->StopTranslateAction();
    finish_waiting(context, kLegacyTranslation, call.parameter.text);
    return true;
}

bool motion_stoprotate(ActionContext& context, const ActionCall& call) {
    CTvx_MotionOldFashion* legacy = named_legacy(context, call);
    if (!legacy) return true;
    legacy->StopRotateAction();
    finish_waiting(context, kLegacyRotation, call.parameter.text);
    return true;
}

// Sequences are started by the event engine itself.
bool motion_sequence(ActionContext&, const ActionCall&) { return true; }

bool motion_stopsequence(ActionContext& context, const ActionCall& call) {
    auto* settings = call.node<SWstopsequenceactionnode>();
    if (!settings) return true;
    for (SWlistnode* i = settings->ids.getfirst(); i; i = i->next) {
        const int32_t id = static_cast<SWstopsequencenode*>(i)->id;
        // At most one sequence is ended for each listed id. If a sequence node with id 7 runs
        // twice, one 7 in the list flags the first run only. A second 7 finds that same run again,
        // since it stays in the list until the frame ends.
        for (SWrunningsequence* s = context.getfirstsequence(); s; s = static_cast<SWrunningsequence*>(s->next)) {
            if (s->GetNode() && s->GetNode()->id == id) {
                // Removed at the end of the frame.
                s->SetFinished(true);
                break;
            }
        }
    }
    return true;
}

bool motion_setarcball(ActionContext& context, const ActionCall& call) {
    SWnode* node = named_node(context, call);
    // No node switches the arcball off and clears its target and action, so neither pointer
    // outlives its use. A node that is found but not movable leaves the present arcball untouched.
    if (!node) {
        context.setarcball(false);
        context.setarcballtarget(nullptr);
        context.setarcballaction(nullptr);
        return true;
    }
    SWmovable* m = nodes::as_movable(node);
    if (!m) return true;
    // Called for its effect alone: the target must have a legacy controller before it becomes the
    // arcball's target.
    tvx::anim::getoldfashioncontroller(m, context.getanimhost(), true);
    context.setarcballtarget(m);
    context.setarcball(true);
    context.setarcballaction(call.node<SWarcballactionnode>());
    return true;
}

bool motion_transformcontroller(ActionContext& context, const ActionCall& call) {
    auto* channel = tvx::anim::motion_channel(call.channel());
    SWnode* node = named_node(context, call);
    if (!channel || !node) return true;
    // The kind's run step comes first, and its answer sets the reach: true attaches over the whole
    // subtree, false to the named node only.
    if (channel_kind(channel->GetType()).run(context, channel, node)) {
        nodes::walk_nodes(node, [&context, channel](SWnode* n) { attachcontrollerclone(n, context, channel); });
        return true;
    }
    nodes::visit_node(node, [&context, channel](SWnode* n) { attachcontrollerclone(n, context, channel); });
    return true;
}

bool motion_stopcontroller(ActionContext& context, const ActionCall& call) {
    auto* settings = call.node<SWstoptransformactionnode>();
    SWmovable* m = nodes::as_movable(named_node(context, call));
    if (!settings || !m) return true;
    // With controllers for actions 4, 4 and 9 on the node and the ids 4 and 9 listed, stopall
    // removes all three; without it one 4 and the 9 go. The break further down leaves only the
    // inner loop, so each listed id gets its own search.
    for (SWlistnode* i = settings->ids.getfirst(); i; i = i->next) {
        const int32_t id = static_cast<SWstannode*>(i)->id;
        for (SWcontrollernode* entry = m->getfirstcontroller(); entry;) {
            SWcontrollernode* following = entry->getnext();
            CTvx_MotionChannel* channel = tvx::anim::motion_channel(entry->getchannel());
            if (!channel || channel->GetActionID() != id) {
                entry = following;
                continue;
            }
            // Cleared once unblocked: the channel's own end must not unblock the sequence again.
            if (SWrunningsequence* sequence = channel->GetRunningSequence()) sequence->UnBlock();
            channel->SetRunningSequence(nullptr);
            channel->Stop();
            // The channel is still used after its entry is gone, so removecontroller must not be
            // what deletes it.
            m->removecontroller(entry);
            // Nothing else points at a clone made for an action: left in the running list it would
            // be stepped, unseen, until the simulation stops. It goes without signalling.
            if (channel->IsActionClone()) context.getmotionchannels()->RemoveMotion(channel);
            if (!settings->stopall) break;
            // From the start again: a deleted channel takes every entry that held it.
            entry = m->getfirstcontroller();
        }
    }
    return true;
}

bool camera_select(ActionContext& context, const ActionCall& call) {
    SWwindow* window = context.windows().getfirstwindow();
    if (!window) return true;
    // A node that is no camera counts as not found: the window would use it as one.
    SWnode* node = named_node(context, call);
    auto* camera = node && (node->gettype() & nodes::kNodeCamera) ? static_cast<SWcameranode*>(node) : nullptr;
    // An unknown name is not ignored: the window is given a null camera instead of keeping its
    // present one. Only the first window is affected.
    window->setcamera(camera);
    context.windows().InvalidateAntialiasing(false);
    return true;
}

bool camera_gostereo(ActionContext& context, const ActionCall& call) {
    auto* settings = call.node<SWstereocameraactionnode>();
    SWnode* node = named_node(context, call);
    // gettype is a set of bits, so the camera bit is tested with a mask. The static_cast below is
    // valid only after this test.
    if (!settings || !node || !(node->gettype() & nodes::kNodeCamera)) return true;
    auto* camera = static_cast<SWcameranode*>(node);
    camera->setstereo(settings->on);
    camera->setstereotype(settings->stereotype);
    // The camera node takes its stereo settings in any case; gradient and offset reach the engine
    // only if the mesh is a CTvx_OriginalCamera.
    if (auto* engine = dynamic_cast<CTvx_OriginalCamera*>(camera->getmesh())) {
        engine->SetDisparityGradient(settings->gradient);
        engine->SetInitialDisparityOffset(settings->offset);
    }
    // Asked for only when stereo goes on; switching it off just invalidates the windows.
    if (settings->on) context.requeststereoreinit();
    context.windows().InvalidateAntialiasing(false);
    return true;
}

}  // namespace tvx::world
