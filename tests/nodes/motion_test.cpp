// Keyframe motions: ordered insertion with and without the append flag, the cursor walk of the
// lookup by frame, lookups by index, the ranges and the copy.
#include "nodes/Motion.h"
#include "support/anim/MotionScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tvxtest::translation;

// Follows the list links from the first key, so the result is the stored order and not a sorted
// one.
std::vector<uint32_t> frames_of(const SWmotion& m) {
    std::vector<uint32_t> out;
    for (SWmotionkey* k = m.getfirstkey(); k; k = k->getnext()) out.push_back(k->frame);
    return out;
}

// The x translation of each key: which key was added when, for equal frames.
std::vector<float> tags_of(const SWmotion& m) {
    // Element (0, 3) is the x translation. The insertion test sets it to the index of the
    // addition, which tells keys with equal frames apart.
    std::vector<float> out;
    for (SWmotionkey* k = m.getfirstkey(); k; k = k->getnext()) out.push_back(k->matrix(0, 3));
    return out;
}

struct InsertCase {
    const char* name;
    bool append;
    std::vector<uint32_t> added;
    std::vector<uint32_t> order;  // frames in list order
    std::vector<float> tags;      // index of addition of each key in list order
    uint32_t frames;
};

// The frame count is the last frame plus one: a last key at 10 gives 11, and no keys give 0. With
// append, a key before the last one is dropped, so 5 after 10 is lost, while an equal frame is
// kept. Without append, the additions 10, 0, 10, 5 come out as additions 1, 3, 0, 2, the later 10
// going behind the earlier one.
const InsertCase kInsertCases[] = {
    {"AppendDropsAnEarlierKey", true, {0, 10, 5}, {0, 10}, {0, 1}, 11},
    {"AppendKeepsEqualFrames", true, {0, 10, 10}, {0, 10, 10}, {0, 1, 2}, 11},
    {"OrderedEqualFramesInArrivalOrder", false, {10, 0, 10, 5}, {0, 5, 10, 10}, {1, 3, 0, 2}, 11},
    {"BeforeTheFirstGoesFirst", false, {7, 3}, {3, 7}, {1, 0}, 8},
    {"EmptyMotionHasNoFrames", false, {}, {}, {}, 0},
};

class Insertion : public ::testing::TestWithParam<InsertCase> {};

TEST_P(Insertion, KeepsFrameOrder) {
    const InsertCase& c = GetParam();
    SWmotion m;
    for (size_t i = 0; i < c.added.size(); ++i) {
        // The matrix lives for one turn of the loop and is read back from the key afterwards, so
        // addkey must copy what the pointer refers to.
        const CTvx_Matrix k = translation(float(i), 0, 0);
        m.addkey(c.added[i], &k, c.append);
    }
    EXPECT_EQ(frames_of(m), c.order);
    EXPECT_EQ(tags_of(m), c.tags);
    EXPECT_EQ(m.getframes(), c.frames);
    EXPECT_DOUBLE_EQ(m.gettime(), double(c.frames) * 33.33333333333);
    // The cast selects the lookup by id. A plain 0 could also be taken as a null name.
    ASSERT_NE(m.getsubmotion(uint32_t(0)), nullptr);
    // The default range ends at the frame count, one past the last key: 11 when the last key is at
    // 10.
    EXPECT_EQ(m.getsubmotion(uint32_t(0))->getlastkey(), int32_t(c.frames));
}

INSTANTIATE_TEST_SUITE_P(Cases, Insertion, ::testing::ValuesIn(kInsertCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Insertion, TimeOfTheWorkedExample) {
    SWmotion m;
    // Unsigned arguments mean frames. The matrix may be null. The last frame is 10, so the time is
    // 11 × 33.33333333333.
    for (uint32_t f : {10u, 0u, 10u, 5u}) m.addkey(f, nullptr, false);
    EXPECT_NEAR(m.gettime(), 366.66666666663, 1e-9);
}

TEST(Insertion, MillisecondsTruncateToFrames) {
    SWmotion m;
    // A double argument selects the overload that takes milliseconds. It truncates and does not
    // round, so 33.3 lands on frame 0 and not on frame 1.
    m.addkey(33.3, nullptr, false);    // 0.999... frames
    m.addkey(100.0, nullptr, false);   // 3.0000000000003
    m.addkey(-50.0, nullptr, false);   // the defined conversion of -1.5: -1, read as unsigned
    // Read as unsigned, -1 is the largest frame number, so the key added last sorts to the end and
    // not before 0.
    EXPECT_EQ(frames_of(m), (std::vector<uint32_t>{0, 3, 0xFFFFFFFFu}));
}

struct LookupCase {
    const char* name;
    uint32_t cursor_at;  // frame looked up first, to place the cursor
    uint32_t frame;
    uint32_t found;
};

// The answer depends on where the cursor stands. Going forward, the walk stops at the last key not
// beyond the frame, so 15 from 0 gives 10. Going backward it stops at the first key not before it,
// so 15 from 20 gives 20. Read as signed, 0x80000000 would be negative and find 0 instead of 20.
const LookupCase kLookupCases[] = {
    {"ForwardBetweenKeysTakesTheEarlier", 0, 15, 10},
    {"BackwardBetweenKeysTakesTheLater", 20, 15, 20},
    {"ExactKeyForward", 0, 20, 20},
    {"ExactKeyBackward", 20, 10, 10},
    {"PastTheLastTakesTheLast", 0, 99, 20},
    {"LargeFramesAreUnsigned", 0, 0x80000000u, 20},
    {"SameFrameAgain", 10, 10, 10},
};

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, WalksFromTheCursor) {
    const LookupCase& c = GetParam();
    std::unique_ptr<SWmotion> m(tvxtest::frame_motion({0, 10, 20}));
    // This lookup is a set-up step as well as a check: it leaves the cursor on the key the case
    // starts from.
    ASSERT_EQ(m->getkey(c.cursor_at, true)->frame, c.cursor_at);
    SWmotionkey* k = m->getkey(c.frame, true);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->frame, c.found);
    // frame_motion gives each key an x translation equal to its frame, so the matrix shows which
    // key was used. This lookup starts where the previous one ended and must not drift.
    EXPECT_EQ(m->getkeymat(c.frame, true)->operator()(0, 3), float(c.found));
    // The cursor stays where the lookup ended: the same frame finds the same key again.
    EXPECT_EQ(m->getkey(c.frame, true), k);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lookup, ::testing::ValuesIn(kLookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LookupByIndex, CountsFromTheFirstAndStopsAtTheLast) {
    std::unique_ptr<SWmotion> m(tvxtest::frame_motion({0, 10, 20}));
    EXPECT_EQ(m->getkeyno(0)->frame, 0u);
    EXPECT_EQ(m->getkeyno(1)->frame, 10u);
    EXPECT_EQ(m->getkeyno(7)->frame, 20u);
    EXPECT_EQ((*m->getkeymat(7, false))(0, 3), 20.0f);
    // Lookups by index leave the cursor: a walk by frame afterwards still starts at the first key.
    EXPECT_EQ(m->getkey(15u, true)->frame, 10u);
}

TEST(LookupByIndex, EmptyMotionGivesTheDefault) {
    SWmotion m;
    const CTvx_Matrix identity;
    // On an empty motion both ways of asking for a matrix give the identity, never null, while
    // asking for the key itself gives null. Callers of getkey have to check.
    for (bool byframe : {true, false}) {
        const CTvx_Matrix* k = m.getkeymat(5, byframe);
        ASSERT_NE(k, nullptr);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(k->data()[i], identity.data()[i]);
        EXPECT_EQ(m.getkey(5, byframe), nullptr);
    }
    EXPECT_EQ(m.getkeyno(0), nullptr);
}

TEST(LookupByIndex, OutOfOrderKeysStaySafe) {
    // Renumbered keys may be out of order: lookups still end on a key.
    std::unique_ptr<SWmotion> m(tvxtest::frame_motion({0, 10, 20}));
    // The keys now read 0, 30, 5 in list order, which insertion would not have produced.
    m->getkeyno(1)->frame = 30;
    m->getkeyno(2)->frame = 5;
    m->checktime();
    // checktime takes the last key of the list, 5, plus one. The largest frame, 30, plays no part.
    EXPECT_EQ(m->getframes(), 6u);
    for (uint32_t f : {0u, 7u, 31u, 2u, 100u, 0u}) EXPECT_NE(m->getkey(f, true), nullptr);
}

TEST(Ranges, DefaultRangeAndNamedRanges) {
    SWmotion m;
    EXPECT_STREQ(m.getname(), "Default motion");
    EXPECT_EQ(m.gettargetid(), -1);
    SWsubmotion* d = m.getfirstsubmotion();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getnext(), nullptr);
    EXPECT_TRUE(d->isdefault());
    EXPECT_STREQ(d->getname(), "Default motion");
    // Removing the default range is ignored, so a motion always keeps one range to play.
    m.removesubmotion(d);
    EXPECT_EQ(m.getfirstsubmotion(), d);

    SWsubmotion* walk = m.addsubmotion(7);
    // A new range starts with the default name too, so it needs its own name before it can be
    // found by name.
    EXPECT_STREQ(walk->getname(), "Default motion");
    walk->setname("Walk");
    walk->setfirstkey(3);
    walk->setlastkey(9);
    EXPECT_EQ(m.getsubmotion("Walk"), walk);
    EXPECT_EQ(m.getsubmotion("walk"), nullptr);
    EXPECT_EQ(m.getsubmotion(uint32_t(7)), walk);
    EXPECT_EQ(m.getsubmotion("Default motion"), d);
    m.removesubmotion(walk);
    EXPECT_EQ(m.getsubmotion(uint32_t(7)), nullptr);
}

TEST(Copy, CopiesKeysRangesAndNamesButNotTheTargetId) {
    std::unique_ptr<SWmotion> src(tvxtest::frame_motion({0, 4, 9}));
    src->setname("Run");
    src->settargetname("Arm");
    src->settargetid(12);
    SWsubmotion* s = src->addsubmotion(3);
    s->setname("Kick");
    s->setfirstkey(4);
    s->setlastkey(9);
    SWmotion copy(src.get());
    EXPECT_STREQ(copy.getname(), "Run");
    EXPECT_STREQ(copy.gettargetname(), "Arm");
    // The target id falls back to -1, its value in a new motion, although the target name is
    // copied.
    EXPECT_EQ(copy.gettargetid(), -1);
    EXPECT_EQ(frames_of(copy), (std::vector<uint32_t>{0, 4, 9}));
    EXPECT_EQ(tags_of(copy), (std::vector<float>{0, 4, 9}));
    EXPECT_EQ(copy.getframes(), 10u);
    std::vector<uint32_t> ids;
    for (SWsubmotion* r = copy.getfirstsubmotion(); r; r = r->getnext()) ids.push_back(r->getid());
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(copy.getsubmotion("Kick")->getlastkey(), 9);
    // The copied range points to the copy. A pointer taken over from the source would dangle once
    // that motion was freed.
    EXPECT_EQ(copy.getsubmotion("Kick")->getmotion(), &copy);
}

TEST(Clean, DropsKeysKeepsRanges) {
    std::unique_ptr<SWmotion> m(tvxtest::frame_motion({0, 4}));
    // Puts the cursor on a key that clean is about to drop. If clean left the cursor there, the
    // lookup at the end would start from a freed key.
    m->getkey(4u, true);
    m->clean();
    EXPECT_EQ(m->getnumkeys(), 0);
    EXPECT_EQ(m->getframes(), 0u);
    EXPECT_EQ(m->gettime(), 0.0);
    EXPECT_NE(m->getfirstsubmotion(), nullptr);
    m->addkey(2u, nullptr, false);
    EXPECT_EQ(m->getkey(9u, true)->frame, 2u);
}

TEST(Motions, FindByExactName) {
    SWmotions list;
    auto* a = new SWmotion();
    auto* b = new SWmotion();
    b->setname("Wave");
    list.add(a);
    list.add(b);
    EXPECT_EQ(list.Get("Wave"), b);
    EXPECT_EQ(list.Get("wave"), nullptr);
    EXPECT_EQ(list.Get(nullptr), nullptr);
    // A motion that was never named is found under the default name.
    EXPECT_EQ(list.Get("Default motion"), a);
    // A null name is ignored and the old one stays, so a motion cannot lose its name this way.
    b->setname(nullptr);
    EXPECT_STREQ(b->getname(), "Wave");
}

}  // namespace
