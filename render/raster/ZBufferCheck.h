// The depth test of one span: which pixels are nearer than the depth buffer, as a run list.
#pragma once

#include <cstdint>

#include "render/GrowBuffer.h"
#include "render/shaders/WideBilinear.h"

class CTvx_ZBufferCheck {
public:
    // Depth modes, the index into mTestModeTable.
    static constexpr int32_t kTest = 0;        // transparent: tested, never written
    static constexpr int32_t kTestUpdate = 1;  // opaque: tested and written
    static constexpr int32_t kIgnore = 2;      // neither tested nor written

    using TestOperation = bool (CTvx_ZBufferCheck::*)();
    static const TestOperation mTestModeTable[3];

    CTvx_ZBufferCheck() = default;
    virtual ~CTvx_ZBufferCheck() = default;
    CTvx_ZBufferCheck(const CTvx_ZBufferCheck&) = delete;
    CTvx_ZBufferCheck& operator=(const CTvx_ZBufferCheck&) = delete;

    // Each answers whether the span has a visible pixel. The span's pixel k has the depth
    // trunc(depth start) + k x trunc(depth step), wrapping as 32-bit arithmetic, and is visible
    // when that is greater than the stored value.
    bool Test();
    bool TestUpdate();
    bool Ignore();

    // The run list of the last test: the visible count at the start of the span (0 when the first
    // pixel is hidden), then alternately minus a hidden length and a visible length.
    const int32_t* GetRunList() const { return run_list_.data(); }
    int32_t GetRunCount() const { return run_count_; }

    // The plain per-pixel loops instead of the specialised ones; both give the same runs.
    void SetReferencePath(bool on) { reference_ = on; }

protected:
    // The selected test, called directly: the row loop runs it once per span.
    bool run_test() {
        // The opaque test's 256-bit form without TestUpdate's own call and checks in between.
        if (test_mode_ == kTestUpdate && !reference_ && tvx::render::WideVectors()) return wide_test_update();
        return test_mode_ == kTestUpdate ? TestUpdate() : test_mode_ == kTest ? Test() : Ignore();
    }
    // TestUpdate where the 256-bit loops run (TestUpdate's plain form elsewhere).
    bool wide_test_update();
    // run_test for a row walk's span, handed over directly: the `count` pixels at `depth`, whose
    // depths start at trunc(depth_start) and move by trunc(depth_step). Leaves the run list as
    // run_test does and answers the visible pixel count (0: none), which the record's header needs.
    int32_t run_test_counted(int32_t* depth, int32_t count, float depth_start, float depth_step) {
        // The 256-bit loops take the span as it comes, without the members and checks of
        // Test and TestUpdate in between.
        if (test_mode_ != kIgnore && !reference_ && tvx::render::WideVectors())
            return wide_counted(depth, count, depth_start, depth_step);
        return counted(depth, count, depth_start, depth_step);
    }
    // Room for the run list of a span of `pixels` pixels (at most one entry more).
    void ReserveRunList(int32_t pixels) { run_list_.reserve(int64_t(pixels) + 2); }

    tvx::render::GrowBuffer<int32_t> run_list_;
    int32_t pixel_count_ = 0;
    int32_t* depth_ = nullptr;
    float depth_start_ = 0.0f;
    float depth_step_ = 0.0f;
    TestOperation test_ = &CTvx_ZBufferCheck::TestUpdate;
    int32_t test_mode_ = kTestUpdate;
    int32_t run_count_ = 0;
    bool reference_ = false;

private:
    template <bool kUpdate>
    bool test_plain();
    template <bool kUpdate>
    bool test_fast();
    // test_fast eight pixels at a time through 256-bit vectors, where the processor has them.
    template <bool kUpdate>
    bool test_wide();
    // Test's form of it, with the wide loop inlined.
    bool wide_test();
    // run_test_counted through the 256-bit loops (opaque or transparent), and through run_test.
    int32_t wide_counted(int32_t* depth, int32_t count, float depth_start, float depth_step);
    int32_t counted(int32_t* depth, int32_t count, float depth_start, float depth_step);
};
