// The material animation channel's clone.
#include "anim/channels/MotionMaterial.h"

#include "scene/materials/Material.h"

CTvx_MotionChannel* CTvx_MotionMaterial::Clone() {
    auto* c = new CTvx_MotionMaterial();
    Copy(c);
    // The target_ link is not carried over, so the clone names no world material until
    // SetTargetMaterial is called.
    c->source_.set(source_.get());
    return c;
}

TVX_MOTION_CHANNEL_CLASS(CTvx_MotionMaterial, tvx::anim::kChannelMaterial);
