// Seed corpus of the motion expression block, written by the test world writer: plain,
// smoothed and spline records of both versions for the three nodes (ids 1 to 3, of 5, 40 and
// 300 keyframes), key info in both modes, a missing node, short and broken streams, and knots on
// far frames.
#include "fuzz/seeds/Seeds.h"
#include "support/anim/MotionRecords.h"

#include <vector>

namespace {

using namespace tvxtest;

Bytes input(uint8_t version_bit, std::initializer_list<Bytes> records) {
    ByteWriter w;
    w.u8(version_bit).raw(mebk_payload(std::vector<Bytes>(records)));
    return w.take();
}

CodedMotion coded(int32_t node, int32_t keys, int32_t samples, uint8_t flags, bool named) {
    CodedMotion m;
    m.named = named;
    m.node = node;
    m.keys = keys;
    m.samples = samples;
    m.flags = flags;
    for (int i = 0; i < 6 * samples; ++i) m.data.push_back(0.1f * float(i % 17));
    return m;
}

SplineMotion spline(int32_t node, uint32_t far) {
    SplineMotion s;
    s.node = node;
    for (size_t c = 0; c < 7; ++c) {
        for (uint32_t k = 0; k < 6; ++k)
            s.knots[c].push_back(SplineKnot{k * 7, float(k) * 0.5f, 0.001f * float(c), 0.01f, (k + c) % 3 == 0});
        s.end[c] = 1.0f;
    }
    if (far) s.knots[2].back().frame = far;
    return s;
}

}  // namespace

TVX_SEEDS(motion_block) {
    const KeyRun runs[] = {{2, 0}, {3, 10}};
    const uint32_t list[] = {0, 4, 9, 30, 31};
    add(input(1, {ksun_record(coded(1, 5, 5, 0, true)), ksti_list(list)}));
    add(input(1, {kwvs_record(coded(2, 0, 40, 0x11, true)), ksti_runs(runs)}));
    add(input(0, {kwvs_record(coded(3, 0, 0, 0xF0, false)), kwvs_record(coded(1, 0, 0, 0x0F, false))}));
    add(input(0, {ksun_record(coded(2, 0, 40, 0, false))}));
    add(input(1, {ksps_record(spline(3, 0)), ksps_record(spline(2, 0x7FFFFFFFu)), ksti_list(list)}));
    add(input(1, {ksps_record(spline(1, 0x7FFFFFFEu))}));
    CodedMotion named = coded(3, 12, 12, 0x81, true);
    named.name = "Walk";
    CodedMotion missing = coded(99, 4, 4, 0, true);
    CodedMotion short_stream = coded(2, 30, 30, 0x10, true);
    short_stream.data.resize(7);
    CodedMotion broken = coded(1, 3, 3, 0, true);
    broken.zipped = Bytes{8, 0, 0xFF, 0xFF, 0xFF};
    add(input(1, {kwvs_record(named), ksun_record(named), ksun_record(missing), ksti_runs(runs),
                  kwvs_record(short_stream), ksun_record(broken)}));
}
