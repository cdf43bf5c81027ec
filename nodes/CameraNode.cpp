// Camera nodes: construction, copying and the field-of-view check.
#include "nodes/CameraNode.h"

#include "scene/nodes/Camera.h"

#include <numbers>

using namespace tvx::nodes;

// Builds camera nodes and keeps a node's field of view in step with the engine camera bound to it,
// if any.
SWcameranode::SWcameranode() : SWmovable(uint8_t(kNodeMovable | kNodeCamera)) {}

SWcameranode::SWcameranode(const SWcameranode* source) : SWcameranode() {
    if (!source) return;
    yon_ = source->yon_;
    aspect_ = source->aspect_;
    fov_ = source->fov_;
    // Copied directly, since setstereo would overwrite the applied flag with the previous stereo
    // value.
    stereo_ = source->stereo_;
    stereo_type_ = source->stereo_type_;
    stereo_applied_ = source->stereo_applied_;
    setname(source->getname());
    CTvx_Matrix initial;
    if (SWproperty2* p = source->SWproperties2::findbyname("Transform")) p->getinitialvalue(initial);
    settransforminitialvalue(initial);
    settransform(source->gettransform());
    setglobalxform(computeglobalxform(this));
    // The cast gives null for no mesh or another class; the copy then keeps its values without an
    // engine camera.
    if (auto* camera = dynamic_cast<CTvx_OriginalCamera*>(source->getmesh())) {
        auto* copy = new CTvx_OriginalCamera(camera);
        copy->SetTwin(this, camera->GetHost());
        setmesh(copy);
    }
}

void SWcameranode::setfov(float v) {
    // Negated because comparisons with not-a-number are false: testing v <= 0 || v >= pi would let
    // it through.
    if (!(v > 0.0f && v < float(std::numbers::pi))) return;
    fov_ = v;
    if (auto* camera = dynamic_cast<CTvx_OriginalCamera*>(getmesh())) camera->setfov(v);
}
