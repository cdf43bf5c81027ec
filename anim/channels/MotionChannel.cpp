// Motion channels: the frames of composition, the frame captured at attach, the record framing
// and the running list.
#include "anim/channels/MotionChannel.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "interact/events/Event.h"
#include "interact/events/RunningSequence.h"
#include "nodes/CameraNode.h"
#include "nodes/Movable.h"
#include "nodes/NodeHost.h"

#include <cfloat>
#include <cmath>

using namespace tvx::anim;
using tvx::fourcc;

tvx::WeakLinkBase** weak_link_head(CTvx_MotionChannel* channel) {
    return weak_link_head(static_cast<SWcontroller*>(channel));
}

namespace {
// Zero before any static initialiser runs: a class registers into it from its own file.
ChannelMaker channel_makers[256];
}  // namespace

bool tvx::anim::register_channel_class(uint8_t kind, ChannelMaker make) {
    channel_makers[kind] = make;
    return true;
}

CTvx_MotionChannel* tvx::anim::make_channel(uint8_t kind) {
    const ChannelMaker make = channel_makers[kind];
    return make ? make(kind) : nullptr;
}

float tvx::anim::record_float(double v) {
    if (!std::isfinite(v)) return 0.0f;
    if (v > double(FLT_MAX)) return FLT_MAX;
    if (v < -double(FLT_MAX)) return -FLT_MAX;
    return float(v);
}

namespace {

// The global transform of the nearest movable node above the node; identity when none.
CTvx_Matrix parent_frame(SWmovable* node) {
    for (SWnode* n = node->getparent(); n; n = n->getparent())
        if (n->gettype() & tvx::nodes::kNodeMovable) return static_cast<SWmovable*>(n)->getglobalxform();
    return CTvx_Matrix();
}

// The global transform of the camera of the first window of the node's world; identity when any
// link of that chain is missing.
CTvx_Matrix camera_frame(SWmovable* node) {
    SWnode* root = node->getroot();
    if (!root) return CTvx_Matrix();
    SWnodehost* world = static_cast<SWrootnode*>(root)->gethost();
    SWcameranode* camera = world ? world->getfirstwindowcamera() : nullptr;
    return camera ? camera->getglobalxform() : CTvx_Matrix();
}

}  // namespace

CTvx_MotionChannel::~CTvx_MotionChannel() { clearcontrollerlinks(); }

void CTvx_MotionChannel::HardReset() {
    current_ = CTvx_Matrix();
    frame_ = CTvx_Matrix();
    CTvx_TimedControl::HardReset();
}

void CTvx_MotionChannel::Copy(CTvx_MotionChannel* target) const {
    CTvx_TimedControl::Copy(target);
    target->type_ = type_;
    target->flags_ = flags_;
    target->custom_in_use_ = custom_in_use_;
    target->custom_ = custom_;
    target->target_.set(target_.get());
    target->actionid_ = actionid_;
    if (target_name_) target->target_name_ = tvx::copy_text(target_name_.get());
}

void CTvx_MotionChannel::SetReferenceFrame(uint8_t flags) {
    flags_ = flags;
    if (flags & kFrameCustom) custom_in_use_ = true;
}

void CTvx_MotionChannel::SetTargetFrame(SWmovable* node) {
    target_.set(node);
    target_name_ = tvx::copy_text(node ? node->getname() : nullptr);
}

void CTvx_MotionChannel::ComposeWithCurrentTransform(SWmovable* node) {
    if (!node) return;
    if (flags_ == kFrameLocal) {
        node->settransform(node->gettransform() * frame_);
        return;
    }
    ComposeWithCurrentTransformEx(node);
}

void CTvx_MotionChannel::ComposeWithCurrentTransformEx(SWmovable* node) {
    const CTvx_Matrix& g = node->getglobalxform();
    // The first rule that applies picks the frame; the order matters when several bits are set.
    CTvx_Matrix f;
    if (custom_in_use_) {
        if (const SWcontrollernode* entry = node->getcontroller(this)) f = entry->getframe();
    } else if (flags_ & kFrameWorld) {
    } else if (SWmovable* target = target_.get()) {
        f = target->getglobalxform();
    } else if (flags_ & kFrameParent) {
        f = parent_frame(node);
    } else if (flags_ & kFrameTarget) {
    } else if (flags_ & kFrameCamera) {
        f = camera_frame(node);
    }
    if (flags_ & kFrameOwnOrigin) f.CopyTranslation(g);
    // The change is expressed in f; carried into the node's own coordinates it acts there.
    const CTvx_Matrix b = f.Inv() * g;
    frame_ = b.Inv() * frame_ * b;
    node->settransform(node->gettransform() * frame_);
}

void CTvx_MotionChannel::InitFrameData(SWmovable* node, SWcontrollernode* entry) {
    if (!node || !entry) return;
    if (flags_ & kFrameCustom) {
        entry->setframe(custom_);
        return;
    }
    if (!(flags_ & kFrameCaptured)) return;
    if (flags_ & kFrameLocal) {
        entry->setframe(node->gettransform());
    } else if (flags_ & kFrameParent) {
        entry->setframe(parent_frame(node));
    } else if (flags_ & kFrameCamera) {
        entry->setframe(camera_frame(node));
    } else if (flags_ & kFrameTarget) {
        SWmovable* target = target_.get();
        entry->setframe(target ? target->getglobalxform() : CTvx_Matrix());
    }
}

bool CTvx_MotionChannel::LoadRecord(CTvx_HunkFile* file) {
    // Every tag is taken: the kind reads its own, and the view skips what its reader leaves, so
    // unknown and short records cost nothing.
    const bool ended = tvx::read_tagged_records(
        file, [](uint32_t) { return true; },
        [this](uint32_t tag, CTvx_HunkFile& record) {
            if (tag == fourcc("7444")) {
                LoadBase(&record);
            } else if (tag == fourcc("7486")) {
                char* name = nullptr;
                record.Get(name);
                const tvx::Text owned(name);
                SetSoundTrackName(owned.get());
            } else {
                LoadTag(tag, &record);
            }
            return true;
        },
        tvx::ListFailure::AfterAnyRecord);
    if (!ended) return false;
    file->SkipType();
    return file->IsError() >= 0;
}

bool CTvx_MotionChannel::LoadBase(CTvx_HunkFile* record) {
    unsigned char loop = 0, oscillate = 0, flags = 0;
    int32_t repeat = 0;
    record->Get(loop);
    record->Get(oscillate);
    record->Get(repeat);
    record->Get(flags);
    SetLoop(loop != 0);
    SetOscillate(oscillate != 0);
    SetRepeatCount(repeat);
    // Stored as read: record flags never put the custom frame in use.
    flags_ = flags;
    custom_.Load(record);
    char* name = nullptr;
    record->Get(name);
    target_name_.reset(name);
    return true;
}

void CTvx_MotionChannels::KillType(uint8_t type) {
    for (CTvx_MotionChannel* c = GetFirstMotion(); c;) {
        CTvx_MotionChannel* following = GetNextMotion(c);
        if (c->GetType() == type) remove(c);
        c = following;
    }
}

void CTvx_MotionChannels::ForgetCompletionEvent(const SWevent* event) {
    if (!event) return;
    for (CTvx_MotionChannel* c = GetFirstMotion(); c; c = GetNextMotion(c))
        if (c->GetCompletionEvent() == event) c->SetCompletionEvent(nullptr);
}

void CTvx_MotionChannels::KillTheDoomed() {
    for (CTvx_MotionChannel* c = GetFirstMotion(); c;) {
        CTvx_MotionChannel* following = GetNextMotion(c);
        if (c->IsDoomed()) {
            // The node walk releases only channels still attached to a walked node; one that was
            // never attached, or whose node died, would leave its sequence waiting for ever.
            if (SWrunningsequence* s = c->GetRunningSequence()) {
                s->UnBlock();
                c->SetRunningSequence(nullptr);
            }
            if (SWevent* e = c->GetCompletionEvent()) e->setsignal(nullptr);
            if (c->GetRemoveWhenDone()) {
                remove(c);
            } else {
                if (c->IsPlaying()) c->Stop();
                cut(c);
            }
        }
        c = following;
    }
}
