// Fuzz target of the events record. The first byte picks the string form (bit 0: NUL-terminated
// strings of "0100" files), the decimal file version the thresholds compare (bits 1-3) and the
// button of the scripted clicks (bits 4-5); the rest is the record's payload, read into a world
// with named nodes, sounds, expressions, the keyboard, a movable pair with engine nodes and a
// hotspot on a texture. A few engine passes follow, each with a click and a key press and
// release and the motion channels the actions started stepped, under a clock that moves 40 ms a
// pass.
#include "nodes/Motion.h"
#include "anim/channels/MotionChannel.h"
#include "fileformat/Timer.h"
#include "fuzz/support/ExpressionWorld.h"
#include "fuzz/support/FramedRecord.h"
#include "fuzz/support/FuzzTarget.h"
#include "scene/nodes/Dummy.h"
#include "scene/Object.h"
#include "scene/textures/TexCI24.h"
#include "world/nodes/Hotspot.h"
#include "interact/input/Keyboard.h"
#include "nodes/Movable.h"

namespace {

uint32_t g_now = 0;
uint32_t fuzz_clock() { return g_now; }

SWmovable* add_movable(SWworld& world, const char* name, SWnode* parent) {
    auto* engine = new CTvx_Dummy;
    world.getobj()->AddNode(engine);
    auto* n = new SWmovable;
    n->setname(name);
    n->setmesh(engine);
    n->add(parent);
    return n;
}

// What the hide, alter-ego and background actions reach: "M" over "N", and the hotspot "H" with
// an alter ego on the texture "Sky".
void add_scene(SWworld& world) {
    SWmovable* m = add_movable(world, "M", world.getrootnode());
    add_movable(world, "N", m);
    // Keys for the legacy plays and jumps, with a range of its own.
    auto* motion = new SWmotion();
    for (uint32_t k = 0; k < 4; ++k) {
        CTvx_Matrix key;
        key.settranslation(CTvx_Vector(float(k), 0.0f, 0.0f));
        motion->addkey(k, &key, true);
    }
    motion->addsubmotion(1)->setfirstkey(2);
    m->addmotion(motion);
    const uint32_t texels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    world.getobj()->AddTexture(new CTvx_TexCI24("Sky", 4, 4, texels));
    auto* h = new SWhotspot;
    h->setname("H");
    h->settexname("Sky");
    h->setrect(0.25f, 0.25f, 0.5f, 0.5f);
    h->setpatchsize(2, 2);
    h->SetAlterEgo(new CTvx_TexCI24("ego", 2, 2, texels));
    h->SWnode::add(world.getrootnode());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    static constexpr uint32_t kVersions[8] = {0, 500, 899, 900, 929, 930, 940, 1000};
    static constexpr int32_t kButtons[4] = {1, 2, 4, 0};
    CTvx_Timer::SetClock(&fuzz_clock);
    g_now = 1000;
    SWworld world;
    tvxfuzz::populate_expression_world(world);
    add_scene(world);
    for (uint32_t handle : {70u, 71u}) {
        int32_t error = 0;
        SWexpression* e = world.makeexpression("A.i+1", &error);
        if (SWexpressionnode* entry = e ? world.getexpressions()->add(e) : nullptr) entry->handle = handle;
    }
    world.ForceLoadFileVersion(kVersions[(data[0] >> 1) & 7]);
    const char* form = data[0] & 1 ? "0100" : "0300";
    tvxfuzz::load_framed<SWevents>(&world.events(), data + 1, size - 1, tvx::load_le32(reinterpret_cast<const uint8_t*>(form)));

    world.events().resetevents();
    world.events().setstarttrigger(true);
    const char* clicked[] = {"A", "Box", "B", nullptr};
    for (int pass = 0; pass < 4; ++pass) {
        world.events().seteventhitnode(clicked[pass] ? world.getrootnode()->findbyname(clicked[pass]) : nullptr);
        world.events().sethitbutton(kButtons[(data[0] >> 4) & 3]);
        CTvx_Key* key = world.getkeyboard()->Get(int32_t(65 + pass));
        world.events().getkeyqueue()->Push(key);
        world.events().getkeyqueue()->Release(key);
        world.events().executeevents();
        // The motion part of a frame step: what the actions started runs.
        CTvx_MotionChannels* channels = world.getmotionchannels();
        for (CTvx_MotionChannel* c = channels->GetFirstMotion(); c; c = channels->GetNextMotion(c)) c->SetTime(float(g_now));
        world.PlayNodeFrame(world.getrootnode(), false);
        channels->KillTheDoomed();
        g_now += 40;
    }
    world.events().cleanpendingactions();
    return 0;
}
