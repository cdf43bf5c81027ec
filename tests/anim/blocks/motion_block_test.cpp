// The motion expression block and key info: run and list records, how key info renumbers the
// motion the previous coded record filled (and nothing else), the block's record loop, its
// world from the motion link, and bounded counts.
#include "anim/Limits.h"
#include "anim/blocks/MotExpBlock.h"
#include "anim/blocks/MotKeyInfo.h"
#include "nodes/Motion.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/records/PersistenceBase.h"
#include "support/fileformat/MemoryReader.h"
#include "support/anim/MotionBlockWorld.h"
#include "support/anim/MotionRecords.h"
#include "scene/Object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

// The body of a "KSTI" record (tag and size word dropped), behind a sized reader.
std::vector<uint32_t> key_numbers(const Bytes& record) {
    SizedRecord r(std::span<const uint8_t>(record).subspan(8));
    CTvx_MotKeyInfo info;
    // Load is expected to answer true for the bad counts too; they show up as an empty number
    // list, not as a failure.
    EXPECT_TRUE(info.Load(&r.record));
    return info.GetKeyNumbers();
}

struct KeyInfoCase {
    const char* label;
    Bytes record;
    std::vector<uint32_t> numbers;
};

// A run is a count and a first number, so {2, 0} and {3, 10} expand to 0, 1 and 10, 11, 12. The
// optional second argument of the record builders replaces the true count: 4 announced over three
// listed numbers gives none at all, while 2 gives the first two.
std::vector<KeyInfoCase> key_info_cases() {
    const KeyRun runs[] = {{2, 0}, {3, 10}};
    const KeyRun empty_runs[] = {{0, 5}, {-4, 9}, {1, 7}};
    const KeyRun wrap[] = {{3, 0xFFFFFFFFu}};
    const uint32_t list[] = {4, 2, 9};
    return {
        {"Runs", ksti_runs(runs), {0, 1, 10, 11, 12}},
        {"EmptyAndNegativeRunsAddNothing", ksti_runs(empty_runs), {7}},
        {"RunWrapsAsUnsigned", ksti_runs(wrap), {0xFFFFFFFFu, 0, 1}},
        {"List", ksti_list(list), {4, 2, 9}},
        {"ListCountZero", ksti_list(list, 0), {}},
        {"ListCountNegative", ksti_list(list, -2), {}},
        {"ListCountBeyondTheBytes", ksti_list(list, 4), {}},
        {"RunCountBeyondTheBytes", ksti_runs(runs, 3), {}},
        {"ListShorterCount", ksti_list(list, 2), {4, 2}},
    };
}

class KeyInfoRecord : public ::testing::TestWithParam<KeyInfoCase> {};

TEST_P(KeyInfoRecord, GivesTheKeyNumbers) { EXPECT_EQ(key_numbers(GetParam().record), GetParam().numbers); }

INSTANTIATE_TEST_SUITE_P(Records, KeyInfoRecord, ::testing::ValuesIn(key_info_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(KeyInfo, RunsStopAtTheCap) {
    // The cap bounds the total and not the single run. The first run counts up from 0 and reaches
    // the cap by itself, so the last number kept is the cap minus 1 and the second run adds
    // nothing.
    const KeyRun huge[] = {{0x7FFFFFFF, 0}, {0x7FFFFFFF, 0}};
    const std::vector<uint32_t> n = key_numbers(ksti_runs(huge));
    ASSERT_EQ(int64_t(n.size()), tvx::anim::kMaxKeyInfoNumbers);
    EXPECT_EQ(n.back(), uint32_t(tvx::anim::kMaxKeyInfoNumbers - 1));
}

// The two records are of different kinds, runs and then a list, so the second load has to clear
// the group mode and the groups as well as the numbers. Numbers left over from the first would
// show as 0, 1, 8.
TEST(KeyInfo, ASecondLoadDropsTheFirst) {
    const KeyRun runs[] = {{2, 0}};
    const uint32_t list[] = {8};
    CTvx_MotKeyInfo info;
    const Bytes a = ksti_runs(runs), b = ksti_list(list);
    SizedRecord ra(std::span<const uint8_t>(a).subspan(8));
    info.Load(&ra.record);
    EXPECT_TRUE(info.GetGroupMode());
    EXPECT_EQ(info.GetGroups().getnumelements(), 1);
    SizedRecord rb(std::span<const uint8_t>(b).subspan(8));
    info.Load(&rb.record);
    EXPECT_FALSE(info.GetGroupMode());
    EXPECT_EQ(info.GetGroups().getnumelements(), 0);
    EXPECT_EQ(info.GetKeyNumbers(), std::vector<uint32_t>{8});
}

// The keys get frames 0 to n - 1, so a key that was not renumbered still shows its index. The
// caller owns the motion.
SWmotion* motion_with_keys(int n) {
    auto* m = new SWmotion();
    for (int i = 0; i < n; ++i) m->addkey(uint32_t(i), nullptr, true);
    return m;
}

std::vector<uint32_t> frames_of(const SWmotion* m) {
    std::vector<uint32_t> out;
    for (const SWmotionkey* k = m->getfirstkey(); k; k = k->getnext()) out.push_back(k->frame);
    return out;
}

TEST(KeyInfo, RenumbersInListOrderWhileKeysAndNumbersLast) {
    struct Case {
        int keys;
        std::vector<uint32_t> numbers;
        std::vector<uint32_t> frames;
        uint32_t frame_count;
    };
    // Keys and numbers are paired from the front until either runs out. Three numbers on five keys
    // leave the last key at frame 4, so the frame count is 4 + 1 = 5 although an earlier key now
    // sits at 30; seven numbers on five keys end at 10, which gives 11.
    const Case cases[] = {
        {5, {10, 20, 30}, {10, 20, 30, 3, 4}, 5},  // surplus keys stay, not re-sorted
        {5, {2, 4, 6, 8, 10, 12, 14}, {2, 4, 6, 8, 10}, 11},
        {3, {}, {0, 1, 2}, 3},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SWmotion> m(motion_with_keys(c.keys));
        ByteWriter w;
        // The leading 0 byte makes this a list record and not runs. The tag and size word are not
        // written, so nothing has to be cut off before the reader gets it.
        w.u8(0).i32(int32_t(c.numbers.size()));
        for (uint32_t n : c.numbers) w.u32(n);
        SizedRecord r(w.bytes());
        CTvx_MotKeyInfo info;
        info.Load(&r.record);
        info.Apply(m.get());
        // A null motion must be accepted; the checks below also show that the call leaves the
        // motion renumbered just before unchanged.
        info.Apply(nullptr);
        EXPECT_EQ(frames_of(m.get()), c.frames);
        EXPECT_EQ(m->getframes(), c.frame_count) << "the last key's frame + 1";
    }
}

// ---- the block ----

CodedMotion plain(int32_t node, int32_t keys) {
    // The data holds six zero floats for each key, so plain(1, 3) carries 18. The tests look at
    // key counts and frames, for which the values do not matter.
    CodedMotion m;
    m.node = node;
    m.keys = keys;
    m.data = std::vector<float>(size_t(keys) * 6, 0.0f);
    return m;
}

TEST(MotionBlock, IsMadeByItsFactoryWithItsPlaceAndNotSaveable) {
    auto* c = static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tvx::fourcc("MEBK")));
    // The factory's product is first taken as a container; the dynamic cast then proves that the
    // class id leads to this block class and not to some other container.
    auto* block = dynamic_cast<CTvx_MotExpBlock*>(c);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetPriority(), 150);
    EXPECT_FALSE(block->GetSaveable());
    EXPECT_EQ(block->GetWorld(), nullptr);
    EXPECT_EQ(block->GetCurrentMotion(), nullptr);
    EXPECT_FALSE(block->GetKeptExisting());
    EXPECT_EQ(block->GetSampleCount(), 0);
    EXPECT_FALSE(block->Save(nullptr));
    delete c;
}

TEST(MotionBlock, AttachingUnderTheWorldGivesItTheWorld) {
    MotionBlockWorld w;
    CTvx_MotExpBlock* block = w.load(mebk_payload({}));
    EXPECT_EQ(block->GetWorld(), &w.world.animruntime());
}

// Without key info the motions would have frames 0, 1, 2 and 0, 1. The second list must reach b
// alone: applied to the earlier motion as well, it would turn a's first two frames into 5 and 6.
TEST(MotionBlock, EachKeyInfoRenumbersTheMotionOfTheRecordJustBefore) {
    MotionBlockWorld w;
    SWmeshnode* a = w.add_node(1, "a", 0);
    SWmeshnode* b = w.add_node(2, "b", 0);
    const uint32_t fa[] = {0, 10, 20};
    const uint32_t fb[] = {5, 6};
    const Bytes records[] = {ksun_record(plain(1, 3)), ksti_list(fa), ksun_record(plain(2, 2)), ksti_list(fb)};
    bool answer = false;
    w.load(mebk_payload(records), &answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(frames_of(a->getfirstmotion()), (std::vector<uint32_t>{0, 10, 20}));
    EXPECT_EQ(frames_of(b->getfirstmotion()), (std::vector<uint32_t>{5, 6}));
}

TEST(MotionBlock, KeyInfoAfterARecordWithoutANodeRenumbersNothing) {
    MotionBlockWorld w;
    SWmeshnode* a = w.add_node(1, "a", 0);
    const uint32_t f[] = {40, 50, 60};
    // One list comes before any coded record and the other follows a record for node 99, which
    // does not exist. If the block held on to the motion of node 1 across that failed lookup, a
    // would end with 40, 50, 60.
    const Bytes records[] = {ksti_list(f), ksun_record(plain(1, 3)), ksun_record(plain(99, 3)), ksti_list(f)};
    CTvx_MotExpBlock* block = w.load(mebk_payload(records));
    EXPECT_EQ(frames_of(a->getfirstmotion()), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(block->GetTargetNode(), nullptr);
    EXPECT_EQ(block->GetCurrentMotion(), nullptr);
}

TEST(MotionBlock, SkipsUnknownRecordsAndLeavesEndLookedAhead) {
    MotionBlockWorld w;
    SWmeshnode* a = w.add_node(1, "a", 0);
    ByteWriter payload;
    payload.tag("ZZZZ").block(Bytes{1, 2, 3});
    payload.raw(ksun_record(plain(1, 2)));
    payload.tag("VSUC").block(Bytes{9, 9});  // a vertex codec's record: read by nobody here
    payload.tag("END ");
    payload.tag("KSUN").i32(0);  // beyond the end: never read
    bool answer = false;
    w.load(payload.bytes(), &answer);
    EXPECT_TRUE(answer);
    // Both keys arriving shows that the unknown record in front was passed over by its exact size;
    // a wrong skip would miss the tag of the coded record.
    EXPECT_EQ(a->getfirstmotion()->getnumkeys(), 2);
}

TEST(MotionBlock, WithoutAWorldItReadsNothing) {
    CTvx_MotExpBlock block;
    MemoryReader r(mebk_payload({}));
    EXPECT_FALSE(block.Load(&r.hunk));
    // The position shows that the refusal comes before the first tag is taken, so the caller's
    // reader has not moved.
    EXPECT_EQ(r.hunk.GetPosition(), 0);
}

TEST(MotionBlock, ReaderErrorAfterACodecStopsTheBlock) {
    MotionBlockWorld w;
    w.add_node(1, "a", 0);
    // A record whose size runs past the end of the source: the source fails under the codec.
    Bytes cut = ksun_record(plain(1, 2));
    // The size word still announces the full record, so it is the codec's own reading that meets
    // the end of the source.
    cut.resize(cut.size() - 3);
    auto* c = static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tvx::fourcc("MEBK")));
    // The block must hang in the world before it loads. Without a world it refuses at once, and
    // the expected false would come without the codec having run.
    w.world.getobj()->AddChild(c);
    MemoryReader r(cut);
    EXPECT_FALSE(c->Load(&r.hunk));
}

// The limit passed to load is 8: eight keys are still accepted and nine are refused as a whole,
// not cut to eight. The refused record leaves b with a motion that has no keys.
TEST(MotionBlock, FrameLimitOfTheOwnerRefusesLongerRecords) {
    MotionBlockWorld w;
    SWmeshnode* a = w.add_node(1, "a", 0);
    SWmeshnode* b = w.add_node(2, "b", 0);
    const Bytes records[] = {ksun_record(plain(1, 8)), ksun_record(plain(2, 9))};
    w.load(mebk_payload(records), nullptr, 8);
    EXPECT_EQ(a->getfirstmotion()->getnumkeys(), 8);
    EXPECT_EQ(b->getfirstmotion()->getnumkeys(), 0);
}

}  // namespace
