// Fuzz target of motion-channel records. Byte 0 picks the channel class (keyframe play or
// jump-to by bit 0; with bit 2 set an XYZ channel, its type from the bits above, its generators
// from the record's generator records; with bit 7 set a trackball, dragged by the step times'
// bits; with bit 6 set a look-at turning the node (or, with bit 4, the camera) towards another
// node, or with bits 6 and 5 set a material channel attached to nothing; with bit 3 set and bits
// 2, 6 and 7 clear a vertex keyframe play or jump-to by bit 0, on a mesh whose store holds every
// frame or, with bit 4 set, only the frames of a sparse table), the next 80 bytes are 20 step
// times (raw float bits: huge, tiny, negative and not-a-number all reachable), and the rest is
// the channel's record. With bit 1 set the motion (or the vertex store, or the look-at's target)
// goes away half way. The loaded template is cloned onto a small node with a motion of a few keys
// (or onto the mesh), attached, played and stepped as the world steps channels.
#include "fuzz/support/FramedRecord.h"
#include "fuzz/support/FuzzTarget.h"

#include "anim/channels/MotionKeyframes.h"
#include "anim/channels/MotionMaterial.h"
#include "anim/channels/MotionOrientationTrackTarget.h"
#include "anim/channels/MotionTrackball.h"
#include "anim/channels/MotionVertexKeyframes.h"
#include "anim/channels/MotionXYZ.h"
#include "anim/channels/MovableSync.h"
#include "anim/generators/ValueGenerator.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/records/Records.h"
#include "interact/events/Event.h"
#include "interact/events/RunningSequence.h"
#include "support/anim/VertexFixtures.h"
#include "nodes/CameraNode.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t kSteps = 20;

CTvx_MotionChannel* make(uint8_t kind) {
    if (kind & 0x80) return new CTvx_MotionTrackball();
    if (kind & 0x40) {
        if (kind & 0x20) return new CTvx_MotionMaterial();
        return new CTvx_MotionOrientationTrackTarget();
    }
    if (kind & 4) {
        const uint8_t types[] = {tvx::anim::kChannelRotation, tvx::anim::kChannelTranslation, tvx::anim::kChannelScale};
        return new CTvx_MotionXYZ(types[(kind >> 3) % 3]);
    }
    if (kind & 8) {
        auto* v = new CTvx_MotionVertexKeyframes();
        if (kind & 1) v->ChangeType(tvx::anim::kChannelVertexJumpTo);
        return v;
    }
    if (kind % 2 == 0) return new CTvx_MotionKeyframes();
    return new CTvx_MotionKeyframesJumpTo();
}

void give(CTvx_MotionChannel* c, SWmotion* motion, SWmovable* node, SWmovable* target, const tvxtest::VertexMesh& mesh) {
    if (auto* v = dynamic_cast<CTvx_MotionVertexKeyframes*>(c)) {
        v->SetVertexAnim(mesh.store);
        v->SetMesh(mesh.mesh);
    } else if (auto* k = dynamic_cast<CTvx_MotionKeyframes*>(c)) {
        k->SetMotion(motion);
        k->SetNode(node);
    } else if (auto* j = dynamic_cast<CTvx_MotionKeyframesJumpTo*>(c)) {
        j->SetMotion(motion);
        j->SetNode(node);
    } else if (auto* x = dynamic_cast<CTvx_MotionXYZ*>(c)) {
        // Slots the record left empty get ramps that cross zero, so a scale channel meets
        // previous scales of 0; generators from the record keep what it gave them.
        const float amounts[] = {1.5f, -2.0f, 0.0f};
        for (int16_t i = 0; i < CTvx_MotionXYZ::kSlots; ++i)
            if (auto* g = dynamic_cast<CTvx_StaticValue*>(x->GetValue(i)); g && g->GetAmount() == 0.0f && g->GetDuration() == 0.0f) {
                g->SetAmount(amounts[i]);
                g->SetDuration(300.0f);
            }
    } else if (auto* look = dynamic_cast<CTvx_MotionOrientationTrackTarget*>(c)) {
        look->SetNode(node);
        look->SetTargetNode(target);
    }
}

void finalize(SWmovable* n) {
    SWnode* p = n->getparent();
    const bool movable_parent = p && (p->gettype() & tvx::nodes::kNodeMovable);
    n->setglobalxform(movable_parent ? static_cast<SWmovable*>(p)->getglobalxform() * n->gettransform()
                                     : n->gettransform());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 + 4 * kSteps || size > (1u << 16)) return 0;
    float times[kSteps];
    for (size_t i = 0; i < kSteps; ++i) times[i] = tvx::load_le_float(data + 1 + 4 * i);

    std::unique_ptr<CTvx_MotionChannel> templ(make(data[0]));
    tvxfuzz::load_framed(templ.get(), data + 1 + 4 * kSteps, size - 1 - 4 * kSteps, tvx::records::kVersion0300);

    SWworld world;
    auto* parent = new SWmovable();
    auto* node = new SWmovable();
    auto* camera = new SWcameranode();
    auto* target = new SWmovable();
    parent->add(world.getrootnode());
    node->add(parent);
    camera->add(world.getrootnode());
    target->add(world.getrootnode());
    target->settransform(CTvx_Matrix(0.7f, short(2)) + CTvx_Vector(3.0f, -4.0f, 12.0f));
    const tvxtest::VertexMesh mesh = tvxtest::vertex_mesh(world, "mesh", (data[0] & 0x10) ? std::vector<int32_t>{2, 0, 7} : std::vector<int32_t>{});
    world.windows().newwindow(nullptr, false, 0)->setcamera(camera);
    parent->settransform(CTvx_Matrix(0.3f, short(1)));
    camera->settransform(CTvx_Matrix(1.1f, short(0)));
    auto* motion = new SWmotion();
    const uint32_t frames[] = {0, 5, 10, 30};
    for (uint32_t f : frames) {
        CTvx_Matrix k(0.1f * float(f), short(f % 3));
        k.settranslation(CTvx_Vector(float(f), 1.0f, -2.0f));
        motion->addkey(f, &k, false);
    }
    node->addmotion(motion);
    SWmovable* stepped[] = {parent, node, camera, mesh.mesh, target};
    for (SWmovable* n : stepped) finalize(n);

    SWrunningsequence sequence;
    SWevent done;
    CTvx_MotionChannel* c = templ->Clone();
    const bool look_at = dynamic_cast<CTvx_MotionOrientationTrackTarget*>(c) != nullptr;
    const bool material = dynamic_cast<CTvx_MotionMaterial*>(c) != nullptr;
    SWmovable* const turned = look_at && (data[0] & 0x10) ? camera : node;
    give(c, motion, turned, target, mesh);
    c->SetCompletionEvent(&done);
    CTvx_MotionChannels* running = world.getmotionchannels();
    running->add(c);
    c->Play();
    c->SetRunningSequence(&sequence);
    sequence.Block();
    SWmovable* const owner = dynamic_cast<CTvx_MotionVertexKeyframes*>(c) ? static_cast<SWmovable*>(mesh.mesh) : turned;
    // A material channel runs in the list only, as its action starts it.
    if (!material) c->InitFrameData(owner, owner->addcontroller(c));

    for (size_t i = 0; i < kSteps; ++i) {
        // Half way, the motion may go away under the channel.
        if (i == kSteps / 2 && (data[0] & 2)) {
            node->removemotion(motion);
            mesh.mesh->setvertexanim(nullptr);
            target->remove();
            delete target;
            target = nullptr;
            stepped[4] = nullptr;
        }
        // Trackballs get the world's mouse calls: a press, drags in every button, a release.
        const uint32_t bits = tvx::load_le32(data + 1 + 4 * i);
        tvx::anim::for_each_trackball(running, [&](CTvx_MotionTrackball* ball) {
            const int32_t dx = int32_t(int16_t(bits & 0xFFFF)), dy = int32_t(int16_t(bits >> 16));
            if (i % 7 == 0) ball->DeviceButtonPressed(dx, dy, tvx::anim::kMouseLeft);
            ball->DeviceMove(&world.animruntime(), dx, dy, tvx::anim::SWmousebutton(1 << (i % 3)));
            if (i % 7 == 5) ball->DeviceButtonReleased(dy, dx, tvx::anim::kMouseLeft);
        });
        for (CTvx_MotionChannel* r = running->GetFirstMotion(); r; r = running->GetNextMotion(r)) r->SetTime(times[i]);
        for (SWmovable* n : stepped) {
            if (!n) continue;
            tvx::anim::composecontrollers(n);
            finalize(n);
        }
        running->KillTheDoomed();
    }
    // A template is never stepped, but its own frame operations must be safe too.
    templ->ComposeWithCurrentTransform(owner);
    return 0;
}
