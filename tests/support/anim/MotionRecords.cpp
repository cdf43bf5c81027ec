// Test-only writer of coded motion records.
#include "support/anim/MotionRecords.h"

#include "support/fileformat/DeflateBlock.h"

#include <algorithm>

namespace tvxtest {

namespace {

// Given bytes win over `data`, even when they are empty.
Bytes zipped_of(const CodedMotion& m) {
    if (m.zipped) return *m.zipped;
    ByteWriter floats;
    for (float f : m.data) floats.f32(f);
    return deflate_block(floats.bytes());
}

void tail(ByteWriter& w, const CodedMotion& m) {
    const Bytes z = zipped_of(m);
    // The length word defaults to the size of the stream actually written, and the node id stands
    // between the two.
    w.u32(m.zipped_length.value_or(uint32_t(z.size()))).i32(m.node).raw(z);
}

Bytes record(const char (&t)[5], const Bytes& body) {
    ByteWriter w;
    w.tag(t).block(body);
    return w.take();
}

}  // namespace

Bytes ksun_record(const CodedMotion& m) {
    ByteWriter w;
    // Without `named` the body starts directly at the length word, so the name and key count are
    // dropped together.
    if (m.named) w.str(m.name ? std::optional<std::string_view>(*m.name) : std::nullopt).i32(m.keys);
    tail(w, m);
    return record("KSUN", w.bytes());
}

Bytes kwvs_record(const CodedMotion& m) {
    ByteWriter w;
    if (m.named) w.str(m.name ? std::optional<std::string_view>(*m.name) : std::nullopt).i32(m.keys).i32(m.samples);
    // The flags byte is written in both layouts.
    w.u8(m.flags);
    tail(w, m);
    return record("KWVS", w.bytes());
}

Bytes ksti_runs(std::span<const KeyRun> runs, std::optional<int32_t> count) {
    ByteWriter w;
    // Mode byte 1 marks runs. An overriding count changes only this word, so a count of 5 over two
    // runs leaves the record three runs short.
    w.u8(1).i32(count.value_or(int32_t(runs.size())));
    for (const KeyRun& r : runs) w.i32(r.length).u32(r.first);
    return record("KSTI", w.bytes());
}

Bytes ksti_list(std::span<const uint32_t> frames, std::optional<int32_t> count) {
    ByteWriter w;
    // Mode byte 0 marks an explicit list, with one word a frame.
    w.u8(0).i32(count.value_or(int32_t(frames.size())));
    for (uint32_t f : frames) w.u32(f);
    return record("KSTI", w.bytes());
}

// Up to four indices stay in plain order. For n = 8, step 4 from 2 takes 2, 3, 6, 7; step 2 from 1
// adds 1 and 5; the final sweep adds 0 and 4, giving 2, 3, 6, 7, 1, 5, 0, 4.
std::vector<int32_t> dicotomic_order(int32_t n) {
    std::vector<int32_t> out;
    if (n <= 4) {
        for (int32_t i = 0; i < n; ++i) out.push_back(i);
        return out;
    }
    std::vector<bool> taken(size_t(n), false);
    auto take = [&](int32_t i) {
        // Refuses an index past the end or one already taken, so the result holds each index once.
        if (i >= n || taken[size_t(i)]) return false;
        taken[size_t(i)] = true;
        out.push_back(i);
        return true;
    };
    // Coarse levels first: at each level the indices start, start + step, ..., each one taken
    // for the first time bringing its right neighbour; the step and start halve level by level.
    for (int32_t step = n / 2, start = step / 2; start > 0; step = start, start /= 2)
        for (int32_t c = start; c < n; c += step)
            if (take(c)) take(c + 1);
    // Picks up what the levels missed, which includes 0, since their start is at least 1.
    for (int32_t i = 0; i < n; ++i) take(i);
    return out;
}

Bytes ksps_record(const SplineMotion& m) {
    std::array<int32_t, 7> counts{};
    for (size_t c = 0; c < 7; ++c) counts[c] = int32_t(m.knots[c].size());
    // Overridden counts go into the header only; the orders and passes below use the real knot
    // numbers, so the two can disagree on purpose.
    const std::array<int32_t, 7> header = m.counts.value_or(counts);
    ByteWriter w;
    for (size_t c = 0; c < 3; ++c) w.i32(header[c]);
    for (size_t c = 0; c < 3; ++c) w.f32(m.end[c]);
    for (size_t c = 3; c < 7; ++c) w.i32(header[c]);
    for (size_t c = 3; c < 7; ++c) w.f32(m.end[c]);
    w.i32(m.node);
    std::array<std::vector<int32_t>, 7> orders;
    size_t passes = 0;
    for (size_t c = 0; c < 7; ++c) {
        orders[c] = dicotomic_order(counts[c]);
        passes = std::max(passes, orders[c].size());
    }
    // Pass p writes the p-th knot of each channel in turn, and a channel that has run out is
    // skipped. With two knots in x and one in y the order is x0, y0, x1.
    for (size_t p = 0; p < passes; ++p)
        for (size_t c = 0; c < 7; ++c) {
            if (p >= orders[c].size()) continue;
            const SplineKnot& k = m.knots[c][size_t(orders[c][p])];
            if (k.single) {
                // Frame 5 becomes 0x80000005 and the knot takes 8 bytes instead of 16. A full
                // knot's frame must therefore stay below 2^31, or its top bit would mark it as
                // single.
                w.u32(k.frame | 0x80000000u).f32(k.value);
            } else {
                w.u32(k.frame).f32(k.value).f32(k.cubic).f32(k.quadratic);
            }
        }
    return record("KSPS", w.bytes());
}

Bytes mebk_payload(std::span<const Bytes> records) {
    ByteWriter w;
    for (const Bytes& r : records) w.raw(r);
    w.tag("END ");
    return w.take();
}

}  // namespace tvxtest
