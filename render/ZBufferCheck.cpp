// The depth test loops.
#include "render/ZBufferCheck.h"

#include "fileformat/Bytes.h"

// Compares a span's interpolated depth with the stored depths and writes the outcome as a run
// list: visible counts positive, hidden counts negative, alternating and starting with a visible
// entry that may be 0. The table selects between testing, testing with depth writes, and no test
// at all. The first two have a plain and a fast form, which must produce identical lists.
const CTvx_ZBufferCheck::TestOperation CTvx_ZBufferCheck::mTestModeTable[3] = {
    &CTvx_ZBufferCheck::Test, &CTvx_ZBufferCheck::TestUpdate, &CTvx_ZBufferCheck::Ignore};

bool CTvx_ZBufferCheck::Test() { return reference_ ? test_plain<false>() : test_fast<false>(); }

bool CTvx_ZBufferCheck::TestUpdate() { return reference_ ? test_plain<true>() : test_fast<true>(); }

bool CTvx_ZBufferCheck::Ignore() {
    int32_t* runs = run_list_.data();
    // One visible run covers the whole span; depth is neither read nor written.
    runs[0] = pixel_count_;
    run_count_ = 1;
    return pixel_count_ > 0;
}

template <bool kUpdate>
bool CTvx_ZBufferCheck::test_plain() {
    int32_t* runs = run_list_.data();
    const int32_t n = pixel_count_;
    // Kept unsigned so that stepping past the int32 range wraps instead of being undefined; the
    // compare casts it back.
    uint32_t z = uint32_t(tvx::ftoi(depth_start_));
    const uint32_t step = uint32_t(tvx::ftoi(depth_step_));
    int32_t entries = 0;
    bool visible = true;  // the first entry counts visible pixels, possibly none
    int32_t length = 0;
    bool any = false;
    for (int32_t k = 0; k < n; ++k) {
        // The test is strict, so a pixel at equal depth counts as hidden.
        const bool v = int32_t(z) > depth_[k];
        if (v != visible) {
            runs[entries++] = visible ? length : -length;
            visible = v;
            length = 0;
        }
        if (v) {
            any = true;
            if (kUpdate) depth_[k] = int32_t(z);
        }
        ++length;
        z += step;
    }
    // Closes the last run, so an empty span still yields one entry of 0. Hidden, hidden, visible
    // gives 0, -2, 1; the list can need pixel_count_ + 1 entries.
    runs[entries++] = visible ? length : -length;
    run_count_ = entries;
    return any;
}

template <bool kUpdate>
bool CTvx_ZBufferCheck::test_fast() {
    int32_t* runs = run_list_.data();
    int32_t* const depth = depth_;
    const int32_t n = pixel_count_;
    uint32_t z = uint32_t(tvx::ftoi(depth_start_));
    const uint32_t step = uint32_t(tvx::ftoi(depth_step_));
    int32_t entries = 0;
    int32_t k = 0;
    bool any = false;
    // Alternate between scanning a visible stretch and a hidden one; each scan is a tight loop
    // that only compares, so long uniform stretches cost one compare per pixel.
    while (true) {
        const int32_t begin = k;
        while (k < n && int32_t(z) > depth[k]) {
            if (kUpdate) depth[k] = int32_t(z);
            z += step;
            ++k;
        }
        // Written even when 0, to keep the visible entry first.
        runs[entries++] = k - begin;
        if (k > begin) any = true;
        if (k >= n) break;
        const int32_t hidden = k;
        while (k < n && !(int32_t(z) > depth[k])) {
            z += step;
            ++k;
        }
        runs[entries++] = hidden - k;
        // Leaving here avoids a trailing visible entry of 0, which test_plain would not write.
        if (k >= n) break;
    }
    run_count_ = entries;
    return any;
}
