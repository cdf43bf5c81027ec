// The channel a new transform node runs, made by the kind of its action.
#include "world/core/World.h"

#include "anim/channels/MotionKeyframes.h"
#include "anim/channels/MotionKinds.h"
#include "anim/channels/MotionTrackball.h"
#include "interact/ActionKinds.h"

using namespace tvx::interact;

namespace {

CTvx_MotionChannel* make_channel(int32_t type) {
    switch (type) {
        case kActionRotationXYZ: {
            auto* c = new CTvx_MotionXYZ();
            c->ChangeType(2);
            return c;
        }
        case kActionRotationLookAt: return new CTvx_MotionOrientationTrackTarget();
        case kActionTranslationXYZ: {
            auto* c = new CTvx_MotionXYZ();
            c->ChangeType(3);
            return c;
        }
        case kActionAnimationPlay: return new CTvx_MotionKeyframes();
        case kActionArcball: return new CTvx_MotionTrackball();
        case kActionAnimationJumpTo: return new CTvx_MotionKeyframesJumpTo();
        case kActionVertexAnimationPlay: return new CTvx_MotionVertexKeyframes();
        case kActionVertexAnimationJumpTo: {
            auto* c = new CTvx_MotionVertexKeyframes();
            c->ChangeType(8);
            return c;
        }
        case kActionScaleXYZ: {
            auto* c = new CTvx_MotionXYZ();
            c->ChangeType(11);
            return c;
        }
        case kActionUnlistedMaterialChannel: return new CTvx_MotionMaterial();
        case kActionSpeechScript: return new CTvx_MotionBVSpeech();
        default: return nullptr;  // 52
    }
}

}  // namespace

SWactionchannel* SWworld::makeactionchannel(int32_t type) { return make_channel(type); }
