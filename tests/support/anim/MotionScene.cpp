// Test-only scene for motion channels.
#include "support/anim/MotionScene.h"

#include "anim/channels/MovableSync.h"
#include "nodes/Motion.h"
#include "support/fileformat/MemoryReader.h"
#include "world/ui/Window.h"

namespace tvxtest {

bool load_channel(CTvx_MotionChannel* channel, const Bytes& record) {
    ByteWriter w;
    // The block adds the size word in front of the record, which the nested hunk file needs.
    w.block(record);
    MemoryReader reader(w.bytes());
    CTvx_HunkFile hunk(&reader.hunk);
    return channel->Load(&hunk);
}

CTvx_Matrix translation(float x, float y, float z) {
    CTvx_Matrix m;
    m.settranslation(CTvx_Vector(x, y, z));
    return m;
}

SWmotion* frame_motion(std::initializer_list<uint32_t> frames) {
    auto* m = new SWmotion();
    for (uint32_t f : frames) {
        const CTvx_Matrix k = translation(float(f), 0.0f, 0.0f);
        m->addkey(f, &k, false);
    }
    return m;
}

// Reads the parent's global matrix, so the parent must have been finalized first. Without a
// movable parent the local transform serves as the global one.
void FrameDriver::finalize(SWmovable* node) {
    node->setcurxform(node->gettransform());
    SWnode* parent = node->getparent();
    if (parent && (parent->gettype() & tvx::nodes::kNodeMovable))
        node->setglobalxform(static_cast<SWmovable*>(parent)->getglobalxform() * node->gettransform());
    else
        node->setglobalxform(node->gettransform());
}

void FrameDriver::step(float t) {
    CTvx_MotionChannels* running = world_->getmotionchannels();
    // Every channel gets the new time before any node is composed, so all nodes show the same
    // moment.
    for (CTvx_MotionChannel* c = running->GetFirstMotion(); c; c = running->GetNextMotion(c)) c->SetTime(t);
    bool moved = false;
    // The list must hold parents before children, because finalize uses the parent's matrix from
    // this same step.
    for (SWmovable* node : nodes_) {
        if (tvx::anim::composecontrollers(node)) moved = true;
        finalize(node);
    }
    // Counted once a step, however many nodes moved.
    if (moved) ++changes_;
    // Comes last, after composing has dealt with the doomed channels still attached to nodes.
    running->KillTheDoomed();
}

MotionScene::MotionScene()
    : a(new SWmovable()), b(new SWmovable()), c(new SWmovable()), camera(new SWcameranode()), driver(&world, {}) {
    a->setname("A");
    b->setname("B");
    c->setname("C");
    camera->setname("Camera");
    a->add(world.getrootnode());
    b->add(a);
    c->add(b);
    camera->add(world.getrootnode());
    world.windows().newwindow(nullptr, false, 0)->setcamera(camera);
    // The driver starts with an empty list and gets its nodes here, parents first, as step needs
    // them.
    driver.setnodes({a, b, c, camera});
}

SWcontrollernode* MotionScene::attach(CTvx_MotionChannel* channel, SWmovable* node, SWrunningsequence* sequence) {
    world.getmotionchannels()->add(channel);
    channel->Play();
    if (sequence) {
        // The sequence is handed to the channel before it is blocked, so the channel that can
        // release it already knows it.
        channel->SetRunningSequence(sequence);
        sequence->Block();
    }
    SWcontrollernode* entry = node->addcontroller(channel);
    // Needs the entry that addcontroller returns, so the channel must be attached to the node
    // first.
    channel->InitFrameData(node, entry);
    return entry;
}

void MotionScene::finalize_all() {
    // The camera is cast because a braced list in a range-for needs one element type.
    for (SWmovable* n : {a, b, c, static_cast<SWmovable*>(camera)}) FrameDriver::finalize(n);
}

}  // namespace tvxtest
