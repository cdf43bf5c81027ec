// What the animation records' list readers answer for a list cut short: one that ends at
// "END " or with its record's bytes is whole; one cut inside a size word has reached its
// record's end (status 1); one whose last record runs past the file has a failed source
// (status -1). Each reader's rule decides which of these fail it.
#include "anim/blocks/MotExpBlock.h"
#include "anim/channels/MotionKeyframes.h"
#include "anim/ParticleSystemDummy.h"
#include "anim/generators/ValueGenerator.h"
#include "anim/blocks/VertExpBlock.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/Object.h"
#include "support/fileformat/ListCuts.h"
#include "support/anim/MotionBlockWorld.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

using namespace tvxtest;

bool motion_block(const CutList& list) {
    MotionBlockWorld w;
    auto* block = dynamic_cast<CTvx_MotExpBlock*>(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tvx::fourcc("MEBK"))));
    if (!block) return false;
    w.world.getobj()->AddChild(block);
    return load_cut_list(list, [&](CTvx_HunkFile* f) { return block->Load(f); });
}

bool vertex_block(const CutList& list) {
    SWworld world;
    CTvx_VertExpBlock block;
    block.SetWorld(&world.animruntime());
    return load_cut_list(list, [&](CTvx_HunkFile* f) { return block.Load(f); });
}

template <class T>
bool plain(const CutList& list) {
    T object;
    return load_cut_list(list, [&](CTvx_HunkFile* f) { return object.Load(f); }, "0501");
}

TEST(AnimationRecordLists, ACutListFailsOnlyWhereTheReadersRuleSays) {
    // The expression blocks stop for a failed source only at a tag that is not "END ", so a
    // last record running past the file still ends the list; a codec that leaves the source
    // failed fails the vertex block. A channel fails for a failed source after any record and
    // passes the end of its record. The particle node and the generators fail for any status
    // but 0 once the list is read.
    const ListReader readers[] = {
        {"MotionExpressionBlock", "KSTI", {}, motion_block, {true, true, true, true, true}},
        {"VertexExpressionBlock", "VSUC", {}, vertex_block, {true, true, true, true, false}},
        {"Channel", "7444", {}, plain<CTvx_MotionKeyframes>, {true, true, true, false, false}},
        {"ParticleNode", "MMOV", {}, plain<CTvx_ParticleSystemDummy>, {true, true, false, false, false}},
        {"StaticGenerator", "7450", {}, plain<CTvx_StaticValue>, {true, true, false, false, false}},
        {"PeriodicGenerator", "7463", {}, plain<CTvx_PeriodicValue>, {true, true, false, false, false}},
    };
    expect_list_answers(readers);
}

}  // namespace
