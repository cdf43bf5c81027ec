// The depth test of one span: its run list and the depths it writes, worked out from the rule
// (pixel k has depth trunc(start) + k trunc(step), wrapping, and is visible when that is greater
// than the stored value), on the plain, 128-bit and 256-bit loops alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/raster/ZBufferCheck.h"
#include "render/shaders/WideBilinear.h"

namespace {

// A depth test driven directly: one span of stored depths.
class SpanTest : public CTvx_ZBufferCheck {
public:
    struct Result {
        std::vector<int32_t> runs;
        std::vector<int32_t> depth;
        bool any;
        int64_t room;  // the run list's size
    };
    Result run(std::vector<int32_t> depth, float start, float step, bool update, bool reference) {
        ReserveRunList(int32_t(depth.size()));
        SetReferencePath(reference);
        depth_ = depth.data();
        pixel_count_ = int32_t(depth.size());
        depth_start_ = start;
        depth_step_ = step;
        const bool any = update ? TestUpdate() : Test();
        return {std::vector<int32_t>(GetRunList(), GetRunList() + GetRunCount()), depth, any, run_list_.capacity()};
    }
    // The row walks' form of the test in depth mode `mode`, with the span handed over directly;
    // `any` is whether it counted a visible pixel, and `visible` the count.
    Result run_counted(std::vector<int32_t> depth, float start, float step, int32_t mode, bool reference,
                       int32_t& visible) {
        ReserveRunList(int32_t(depth.size()));
        SetReferencePath(reference);
        test_mode_ = mode;
        visible = run_test_counted(depth.data(), int32_t(depth.size()), start, step);
        return {std::vector<int32_t>(GetRunList(), GetRunList() + GetRunCount()), depth, visible > 0,
                run_list_.capacity()};
    }
};

// Stored depths that make pixel k visible exactly where `visible(k)` says, for depths from z by
// step (wrapping).
template <class Visible>
std::vector<int32_t> stored_for(int32_t n, uint32_t z, uint32_t step, Visible visible) {
    std::vector<int32_t> d(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        const int32_t at = int32_t(z + uint32_t(k) * step);
        d[size_t(k)] = visible(k) ? at - 1 : at;  // equal depths are hidden (no depth here is INT32_MIN)
    }
    return d;
}

// The run list the rule gives: the visible count first (possibly 0), then alternately minus a
// hidden length and a visible length.
template <class Visible>
std::vector<int32_t> runs_for(int32_t n, Visible visible) {
    std::vector<int32_t> runs;
    bool state = true;
    int32_t length = 0;
    for (int32_t k = 0; k < n; ++k) {
        if (visible(k) != state) {
            runs.push_back(state ? length : -length);
            state = !state;
            length = 0;
        }
        ++length;
    }
    runs.push_back(state ? length : -length);
    return runs;
}

class WideLoops {
public:
    explicit WideLoops(bool on) : was_(tvx::render::WideVectors()) { tvx::render::SetWideVectors(on); }
    ~WideLoops() { tvx::render::SetWideVectors(was_); }
    WideLoops(const WideLoops&) = delete;
    WideLoops& operator=(const WideLoops&) = delete;

private:
    bool was_;
};

// Visibility patterns whose changes fall on, before and after the edges of 4- and 8-pixel
// groups and of 64-pixel masks, over span lengths around those groups.
struct Pattern {
    const char* label;
    bool (*visible)(int32_t);
};
const Pattern kPatterns[] = {
    {"all visible", [](int32_t) { return true; }},
    {"all hidden", [](int32_t) { return false; }},
    {"alternating", [](int32_t k) { return k % 2 == 0; }},
    {"hidden first", [](int32_t k) { return k != 0; }},
    {"hidden 7 and 8", [](int32_t k) { return k != 7 && k != 8; }},
    {"visible from 8", [](int32_t k) { return k >= 8; }},
    {"hidden from 9", [](int32_t k) { return k < 9; }},
    {"blocks of 3", [](int32_t k) { return (k / 3) % 2 == 0; }},
    {"blocks of 8", [](int32_t k) { return (k / 8) % 2 == 1; }},
    {"sparse", [](int32_t k) { return k % 11 == 5 || k % 7 == 0; }},
    // Changes at the end of a 64-pixel span mask and just past it.
    {"visible from 63", [](int32_t k) { return k >= 63; }},
    {"hidden from 63", [](int32_t k) { return k < 63; }},
    {"hidden 56 to 63", [](int32_t k) { return k < 56 || k >= 64; }},
    {"visible from 64", [](int32_t k) { return k >= 64; }},
    // Stretches that run through the end of one 64-pixel mask into the next, or start on it.
    {"hidden 60 to 131", [](int32_t k) { return k < 60 || k >= 132; }},
    {"visible 60 to 131", [](int32_t k) { return k >= 60 && k < 132; }},
    {"visible only 127 and 128", [](int32_t k) { return k == 127 || k == 128; }},
    {"hidden only 128", [](int32_t k) { return k != 128; }},
    {"visible from 128", [](int32_t k) { return k >= 128; }},
    {"blocks of 64", [](int32_t k) { return (k / 64) % 2 == 0; }},
};
const int32_t kLengths[] = {1,  2,  3,  4,  5,  7,  8,   9,   12,  15,  16,  17,  23,  24,  25,  31,
                           32, 33, 40, 56, 57, 63, 64,  65,  67,  71,  72,  127, 128, 129, 130, 131,
                           132, 136, 191, 192, 193, 200};
// Depth lines: rising, falling and one that wraps past the largest 32-bit value.
struct Line {
    float start, step;
};
const Line kLines[] = {{1000.25f, 7.75f}, {1.0e6f, -300.5f}, {2147483520.0f, 24.0f}};

TEST(DepthTest, HandWorkedSpansGiveTheirRunLists) {
    struct Case {
        const char* label;
        std::vector<int32_t> stored;
        std::vector<int32_t> runs;
    };
    // Depths 100, 103, 106, ... (start 100.7 truncates to 100, step 3.9 to 3).
    const Case cases[] = {
        {"all nearer", {0, 0, 0}, {3}},
        {"first pixel hidden", {100, 0, 0}, {0, -1, 2}},
        {"equal depth is hidden", {99, 103, 105}, {1, -1, 1}},
        {"hidden tail", {0, 0, 0, 0, 0, 0, 0, 0, 0, 200}, {9, -1}},
        {"hidden ninth of ten", {0, 0, 0, 0, 0, 0, 0, 0, 200, 0}, {8, -1, 1}},
        {"all hidden", {500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500}, {0, -11}},
    };
    for (const bool wide : {false, true}) {
        const WideLoops loops(wide);
        for (const bool reference : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.label) + (wide ? " wide" : " narrow") + (reference ? " reference" : ""));
                SpanTest t;
                const SpanTest::Result r = t.run(c.stored, 100.7f, 3.9f, true, reference);
                EXPECT_EQ(r.runs, c.runs);
                bool any = false;
                for (size_t k = 0; k < c.stored.size(); ++k) {
                    const int32_t z = 100 + 3 * int32_t(k);
                    const bool visible = z > c.stored[k];
                    any |= visible;
                    EXPECT_EQ(r.depth[k], visible ? z : c.stored[k]) << "pixel " << k;
                }
                EXPECT_EQ(r.any, any);
            }
    }
}

TEST(DepthTest, EveryLoopFollowsTheRuleOnPatternsAcrossVectorGroups) {
    for (const Line& line : kLines) {
        const uint32_t z = uint32_t(int32_t(line.start)), step = uint32_t(int32_t(line.step));
        for (const Pattern& p : kPatterns)
            for (const int32_t n : kLengths)
                for (const bool update : {false, true}) {
                    SCOPED_TRACE(std::string(p.label) + " n=" + std::to_string(n) + (update ? " update" : " test") +
                                 " start " + std::to_string(line.start));
                    const std::vector<int32_t> stored = stored_for(n, z, step, p.visible);
                    const std::vector<int32_t> runs = runs_for(n, p.visible);
                    std::vector<int32_t> written = stored;
                    bool any = false;
                    for (int32_t k = 0; k < n; ++k)
                        if (p.visible(k)) {
                            any = true;
                            if (update) written[size_t(k)] = int32_t(z + uint32_t(k) * step);
                        }
                    for (const bool wide : {false, true})
                        for (const bool reference : {false, true}) {
                            const WideLoops loops(wide);
                            SpanTest t;
                            const SpanTest::Result r = t.run(stored, line.start, line.step, update, reference);
                            EXPECT_EQ(r.runs, runs) << (wide ? "wide" : "narrow") << (reference ? " reference" : "");
                            EXPECT_EQ(r.depth, written) << (wide ? "wide" : "narrow") << (reference ? " reference" : "");
                            EXPECT_EQ(r.any, any) << (wide ? "wide" : "narrow") << (reference ? " reference" : "");
                            EXPECT_LE(int64_t(r.runs.size()), r.room) << (wide ? "wide" : "narrow") << (reference ? " reference" : "");
                        }
                }
    }
}

TEST(DepthTest, TheRowWalksTestCountsTheVisiblePixels) {
    // The form of the test the row walks call, in each depth mode: the run list and depths as
    // Test and TestUpdate give them (all pixels shown, nothing written, when depth is ignored),
    // and the number of visible pixels, which a record's header carries.
    struct Mode {
        const char* label;
        int32_t mode;
    };
    const Mode modes[] = {{" update", SpanTest::kTestUpdate}, {" test", SpanTest::kTest}, {" ignore", SpanTest::kIgnore}};
    for (const Line& line : kLines) {
        const uint32_t z = uint32_t(int32_t(line.start)), step = uint32_t(int32_t(line.step));
        for (const Pattern& p : kPatterns)
            for (const int32_t n : kLengths)
                for (const Mode& m : modes) {
                    SCOPED_TRACE(std::string(p.label) + " n=" + std::to_string(n) + m.label + " start " +
                                 std::to_string(line.start));
                    const bool ignore = m.mode == SpanTest::kIgnore;
                    const std::vector<int32_t> stored = stored_for(n, z, step, p.visible);
                    const auto shown = [&](int32_t k) { return ignore || p.visible(k); };
                    std::vector<int32_t> written = stored;
                    int32_t count = 0;
                    for (int32_t k = 0; k < n; ++k)
                        if (shown(k)) {
                            ++count;
                            if (m.mode == SpanTest::kTestUpdate) written[size_t(k)] = int32_t(z + uint32_t(k) * step);
                        }
                    for (const bool wide : {false, true})
                        for (const bool reference : {false, true}) {
                            const WideLoops loops(wide);
                            SpanTest t;
                            int32_t visible = -1;
                            const SpanTest::Result r = t.run_counted(stored, line.start, line.step, m.mode, reference, visible);
                            const char* how = wide ? (reference ? "wide reference" : "wide") : (reference ? "narrow reference" : "narrow");
                            EXPECT_EQ(visible, count) << how;
                            EXPECT_EQ(r.runs, runs_for(n, shown)) << how;
                            EXPECT_EQ(r.depth, written) << how;
                            EXPECT_LE(int64_t(r.runs.size()), r.room) << how;
                        }
                }
    }
}

}  // namespace
