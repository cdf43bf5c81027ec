// The object table Java names the viewer's objects through: a handle answers its object only
// while it is live, of the kind asked for, owned by the world asked for; everything else (0, made
// up, stale, another kind, another world, a world gone) answers nothing. The instance table and its
// gate.
#include "plugin/java/engine/JavaHandles.h"
#include "plugin/java/InstanceTable.h"

#include "nodes/CameraNode.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// The first test takes each of these eleven kinds in turn as the right one and asks for the other
// ten as wrong ones, so a kind that is not listed here is tested neither way.
const JavaHandleKind kKinds[] = {
    kJavaHandleEngine,   kJavaHandleNode,     kJavaHandleEvent,      kJavaHandleProperty,
    kJavaHandleTexture,  kJavaHandleResource, kJavaHandleSubWorld,   kJavaHandleSurface,
    kJavaHandleGraphics, kJavaHandleSpriteBank, kJavaHandleMouseDevice,
};

// A stand-in object of any kind, with its handle member.
struct Object {
    // Object has no destructor of its own, so when one goes, only the end of this member can
    // retire its handle.
    tvx::HandleMember member;
    int payload = 0;
};

// A movable node of no other kind.
struct PlainMovable : SWmovable {
    // The type given to the base class is what the node look-up finds when it is asked for a
    // movable.
    PlainMovable() : SWmovable(kJavaNodeMovable) {}
};

// A world is only an identity to these tests: the address of a local int stands for it. No SWworld
// lives there, so the table may compare the pointer but must not follow it.
const SWworld* world_at(const int& place) { return reinterpret_cast<const SWworld*>(&place); }

TEST(JavaObjectTable, AHandleAnswersOnlyItsKindAndItsWorld) {
    int a = 0, b = 0;
    for (const JavaHandleKind kind : kKinds) {
        SCOPED_TRACE(int(kind));
        Object o;
        const uint32_t h = IssueJavaHandle(&o, o.member, kind, world_at(a));
        // The look-ups below mean nothing without a handle, so a 0 ends the test here.
        ASSERT_NE(h, 0u);
        EXPECT_NE(h, 1u);
        EXPECT_EQ(o.member.get(), h);
        EXPECT_EQ(FindJavaObject(h, kind, world_at(a)), &o);
        EXPECT_EQ(FindJavaObject(h, kind, world_at(b)), nullptr) << "another world's";
        // A null world is no wildcard: it matches no owner.
        EXPECT_EQ(FindJavaObject(h, kind, nullptr), nullptr);
        for (const JavaHandleKind other : kKinds)
            if (other != kind) {
                EXPECT_EQ(FindJavaObject(h, other, world_at(a)), nullptr) << "kind " << int(other);
            }
        // Each value spoils a different part of the handle. For h = 0x00300005 they include
        // 0x00300004 (lowest bit), 0x00400005 (same low 20 bits, different upper bits), 0x80300005
        // (top bit) and 0x00000005 (low 20 bits alone). The last differs from h only if h has a
        // bit set above the low 20, so the test demands that of a handle too.
        for (const uint32_t made_up : {0u, 1u, h ^ 1u, h + (1u << 20), h ^ 0x80000000u, 0xFFFFFFFFu, h & 0xFFFFFu})
            EXPECT_EQ(FindJavaObject(made_up, kind, world_at(a)), nullptr) << std::hex << made_up;
        // Handed out again, the object keeps its handle.
        EXPECT_EQ(IssueJavaHandle(&o, o.member, kind, world_at(a)), h);
    }
}

TEST(JavaObjectTable, TheObjectsEndMakesItsHandleStale) {
    int a = 0;
    // Declared outside the block so that the number outlives the object it named.
    uint32_t h = 0;
    {
        Object o;
        h = IssueJavaHandle(&o, o.member, kJavaHandleTexture, world_at(a));
        // Shows that the handle was live, so the null after the block can only come from the
        // object's end.
        ASSERT_NE(FindJavaObject(h, kJavaHandleTexture, world_at(a)), nullptr);
    }
    EXPECT_EQ(FindJavaObject(h, kJavaHandleTexture, world_at(a)), nullptr);
    // A new object in the freed slot gets another handle; the old one stays refused.
    Object next;
    const uint32_t h2 = IssueJavaHandle(&next, next.member, kJavaHandleTexture, world_at(a));
    EXPECT_NE(h2, h);
    // Kind and world are the same for both objects here, so only the number itself can tell the
    // old handle from the new one.
    EXPECT_EQ(FindJavaObject(h, kJavaHandleTexture, world_at(a)), nullptr);
    EXPECT_EQ(FindJavaObject(h2, kJavaHandleTexture, world_at(a)), &next);
}

TEST(JavaObjectTable, AWorldsEndReleasesEveryHandleItOwnsAndNoOther) {
    int a = 0, b = 0;
    // Both vectors get their full size at once and never grow, so the addresses and handle members
    // given to the table stay where they are.
    std::vector<Object> mine(5), theirs(3);
    std::vector<uint32_t> hm, ht;
    for (Object& o : mine) hm.push_back(IssueJavaHandle(&o, o.member, kJavaHandleNode, world_at(a)));
    for (Object& o : theirs) ht.push_back(IssueJavaHandle(&o, o.member, kJavaHandleEvent, world_at(b)));
    // The five objects are still alive, so the refusals that follow come from the world's release
    // and not from a destructor. Their members are destroyed only at the end of the test, which
    // makes release first and destruction later an order that must work.
    ReleaseWorldJavaHandles(world_at(a));
    for (uint32_t h : hm) EXPECT_EQ(FindJavaObject(h, kJavaHandleNode, world_at(a)), nullptr);
    for (size_t i = 0; i < ht.size(); ++i) EXPECT_EQ(FindJavaObject(ht[i], kJavaHandleEvent, world_at(b)), &theirs[i]);
    // An object that outlived its world is unreachable by its old handle; handed out by a new
    // world it gets a new one.
    int c = 0;
    // The member was used for a handle of the first world, and a number left from there must not
    // be handed out again. While all three ints are alive, c has an address of its own and so
    // counts as a third world.
    const uint32_t again = IssueJavaHandle(&mine[0], mine[0].member, kJavaHandleNode, world_at(c));
    EXPECT_NE(again, hm[0]);
    EXPECT_EQ(FindJavaObject(again, kJavaHandleNode, world_at(c)), &mine[0]);
    EXPECT_EQ(FindJavaObject(hm[0], kJavaHandleNode, world_at(c)), nullptr);
}

TEST(JavaObjectTable, MovedToAnotherWorldTheOldHandleNamesNothing) {
    int a = 0, b = 0;
    Object o;
    const uint32_t ha = IssueJavaHandle(&o, o.member, kJavaHandleSubWorld, world_at(a));
    // The same object and member are issued again under another owner. An object has one handle at
    // a time, so this replaces the first one instead of adding a second.
    const uint32_t hb = IssueJavaHandle(&o, o.member, kJavaHandleSubWorld, world_at(b));
    EXPECT_NE(ha, hb);
    // Asked for under its own former world, so the refusal is not just a mismatch of owners.
    EXPECT_EQ(FindJavaObject(ha, kJavaHandleSubWorld, world_at(a)), nullptr);
    EXPECT_EQ(FindJavaObject(hb, kJavaHandleSubWorld, world_at(b)), &o);
}

// A handle leads to one address. If a copy took the number along, two objects would claim a handle
// that answers only the first.
TEST(JavaObjectTable, ACopiedObjectStartsWithoutAHandle) {
    int a = 0;
    Object o;
    IssueJavaHandle(&o, o.member, kJavaHandleProperty, world_at(a));
    Object copy = o;
    EXPECT_EQ(copy.member.get(), 0u);
    // Assignment is a separate path from copy construction and must leave the number behind as
    // well.
    copy = o;
    EXPECT_EQ(copy.member.get(), 0u);
}

TEST(JavaObjectTable, ANodeLookUpTestsTheTypeBits) {
    int a = 0;
    SWnode plain;
    PlainMovable movable;
    SWmeshnode mesh;
    SWcameranode camera;
    struct Case {
        const char* label;
        SWnode* node;
        bool any, movable, mesh, camera;
    };
    // The flags after the node say which look-ups must succeed: any node, movable, mesh, camera.
    // For the mesh and the camera the movable flag is read from bit 0 of their own type, so the
    // table follows what the classes report.
    const Case cases[] = {
        {"plain", &plain, true, false, false, false},
        {"movable", &movable, true, true, false, false},
        {"mesh", &mesh, true, (mesh.gettype() & 1) != 0, true, false},
        {"camera", &camera, true, (camera.gettype() & 1) != 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // No member or kind is passed here, unlike with IssueJavaHandle: the node and its world
        // are enough.
        const uint32_t h = JavaHandleOf(c.node, world_at(a));
        EXPECT_EQ(FindJavaNode(h, world_at(a)) != nullptr, c.any);
        EXPECT_EQ(FindJavaNode(h, world_at(a), kJavaNodeMovable) != nullptr, c.movable);
        EXPECT_EQ(FindJavaNode(h, world_at(a), kJavaNodeMesh) != nullptr, c.mesh);
        EXPECT_EQ(FindJavaNode(h, world_at(a), kJavaNodeCamera) != nullptr, c.camera);
        // Handle kind and node type are separate tests: a node's handle is refused as an event
        // whatever its type bits are.
        EXPECT_EQ(FindJavaEvent(h, world_at(a)), nullptr);
    }
    // Reads the bits straight from the nodes, which tells a wrong node type from a wrong look-up
    // when a case above fails.
    EXPECT_NE(mesh.gettype() & kJavaNodeMesh, 0);
    EXPECT_NE(camera.gettype() & kJavaNodeCamera, 0);
}

// ---- the instance table ----

TEST(JavaInstanceTable, AHandleReachesItsInstanceUntilWithdrawn) {
    // A made-up address that is only stored and compared. Nothing may follow it.
    auto* instance = reinterpret_cast<CUnixNSPluginInstance*>(0x1000);
    const uint32_t h = tvx::plugin::natives::IssueInstanceHandle(instance);
    ASSERT_NE(h, 0u);
    EXPECT_NE(h, 1u);
    {
        tvx::plugin::natives::GatePass pass(h);
        EXPECT_EQ(pass.instance(), instance);
    }
    // Flipping bit 20 keeps the low 20 bits of the handle, while adding one changes them, so both
    // parts of the number have to match.
    for (const uint32_t other : {0u, 1u, h ^ 0x100000u, h + 1, 0xFFFFFFFFu}) {
        tvx::plugin::natives::GatePass pass(other);
        EXPECT_EQ(pass.instance(), nullptr) << std::hex << other;
    }
    tvx::plugin::natives::WithdrawInstanceHandle(h);
    tvx::plugin::natives::GatePass after(h);
    EXPECT_EQ(after.instance(), nullptr);
    tvx::plugin::natives::WithdrawInstanceHandle(h);  // twice: nothing
}

TEST(JavaInstanceTable, AForgottenInstanceIsReachedNoMore) {
    auto* instance = reinterpret_cast<CUnixNSPluginInstance*>(0x2000);
    const uint32_t h = tvx::plugin::natives::IssueInstanceHandle(instance);
    tvx::plugin::natives::ForgetInstanceHandle(h);
    tvx::plugin::natives::GatePass pass(h);
    EXPECT_EQ(pass.instance(), nullptr);
    // A forgotten handle is unknown, which is a different answer from an instance behind a closed
    // gate.
    EXPECT_FALSE(pass.gate_closed());
    tvx::plugin::natives::WithdrawInstanceHandle(h);
}

TEST(JavaInstanceTable, AClosedGateRefusesAndClosingWaitsForTheNativesInside) {
    auto* instance = reinterpret_cast<CUnixNSPluginInstance*>(0x3000);
    const uint32_t h = tvx::plugin::natives::IssueInstanceHandle(instance);
    // The flags order the three threads: the native reports that it is inside, the test lets it
    // leave, and the closer reports that closing has returned.
    std::atomic<bool> inside{false}, leave{false}, closed{false};
    std::thread native([&] {
        // The pass lives until the thread's function returns, so it is held for as long as the
        // loop below waits.
        tvx::plugin::natives::GatePass pass(h);
        // Set from the instance reached and not merely from having a pass, so the test goes on
        // only once the native really is inside.
        inside = pass.instance() == instance;
        while (!leave) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread closer([&] {
        tvx::plugin::natives::CloseInstanceGate(h);
        closed = true;
    });
    // Gives the closer time to reach the gate. If it starts late, closed is still false, so a slow
    // machine cannot make the next check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(closed) << "closing waits while a native is inside";
    // This has to come before the joins: the native leaves its loop only on this flag, and the
    // closer returns only after the native's pass has ended.
    leave = true;
    native.join();
    closer.join();
    EXPECT_TRUE(closed);
    {
        tvx::plugin::natives::GatePass refused(h);
        EXPECT_EQ(refused.instance(), nullptr);
        EXPECT_TRUE(refused.gate_closed()) << "the instance is there, behind the closed gate";
        tvx::plugin::natives::GatePass unknown(h ^ 0x100000u);
        EXPECT_FALSE(unknown.gate_closed());
    }
    // Closing is reversible, and the same handle works again without being issued anew.
    tvx::plugin::natives::OpenInstanceGate(h);
    {
        tvx::plugin::natives::GatePass again(h);
        EXPECT_EQ(again.instance(), instance);
    }
    tvx::plugin::natives::WithdrawInstanceHandle(h);
}

}  // namespace
