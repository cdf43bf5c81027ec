// Seed corpora of the vertex expression block (records of each encoding for the fuzz world's
// meshes, refused and cut records) and of the legacy controller (action fields and step times).
#include "fuzz/seeds/Seeds.h"
#include "support/anim/VertexRecords.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace tvxtest;

std::vector<float> ramp(size_t n) {
    std::vector<float> out;
    for (size_t i = 0; i < n; ++i) out.push_back(float(i) * 0.25f);
    return out;
}

}  // namespace

TVX_SEEDS(vertex_block) {
    // The float counts follow from the leading numbers, three floats to a point: 5 * 3 * 3 = 45, 4
    // * 2 * 3 = 24 and 1 * 6 * 3 = 18. In "VSUC" the first number also counts the list after the
    // second, here 4 down to 0.
    add(VertexBlock()
            .record("VSUC", {"A", {5, 3, 4, 3, 2, 1, 0}, ramp(45)})
            .record("VSUN", {"C", {4, 2}, ramp(24)})
            .record("VSCK", {"B", {1, 6}, ramp(18)})
            .end()
            .bytes());
    // "VSWO" counts its list in the third number: 0, 9 and 29 are three entries, all below 30, and
    // the floats are 7 * 3 * 3 = 63.
    add(VertexBlock().record("VSWV", {"A", {4, 8}, ramp(96)}).record("VSWO", {"C", {7, 30, 3, 0, 9, 29}, ramp(63)}).end().bytes());
    add(VertexBlock().record("VSWV", {"A", {2, 3}, ramp(18)}).record("VSCK", {"C", {3, 2}, ramp(18)}).end().bytes());
    add(VertexBlock().record("VSUC", {"A", {4, 2, 0, 1, 2, 9}, ramp(24)}).record("VSWV", {"B", {1, 2}, ramp(6), 2}).end().bytes());
    // The third number claims 70000 list entries, but one follows.
    add(VertexBlock().record("VSWO", {"A", {4, 5, 70000, 0}, ramp(24)}).record("VSUN", {"A", {0, 3}, {}}).end().bytes());
}

TVX_SEEDS(legacy_controller) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both rows hold 24 times. The first rises steadily; the second mixes in NaN, negative,
    // repeated, tiny and huge values.
    const std::vector<std::vector<float>> times = {
        {0, 10, 20, 40, 60, 80, 100, 150, 200, 260, 300, 400, 500, 700, 900, 1200, 1500, 2000, 2500, 3000, 4000, 5000, 7000, 9000},
        {0, 1e-30f, 1e30f, -5, nan, 7, 7, 3e38f, 100, 1e-45f, 2e9f, -1e9f, 55, nan, 60, 65, 70, 1e7f, 8, 9, 10, 11, 12, 13}};
    // Only the low three bits steer the flags below, so 0x43 sets the same ones as 3 and differs
    // just in the bytes that carry shape itself.
    for (uint8_t shape : {uint8_t(3), uint8_t(1), uint8_t(2), uint8_t(0xFF), uint8_t(0x43)}) {
        for (const auto& t : times) {
            ByteWriter w;
            w.u8(shape).i32(1).i32(3).u8(2);                               // shape, range start, frame count, lock
            w.u8(1).u8(shape & 1).u8(shape >> 1 & 1).i32(3).u8(0).i32(0).i32(-1).u8(shape >> 2 & 1);
            w.f64(0.5).f64(0.1).u8(1);                                     // retarget, morph, sub-motion
            w.u8(4).i32(2).f64(0.05).u8(0);                                 // seek
            w.f32(1).f32(2).f32(3).u32(shape & 4 ? 0 : 100).u8(shape & 1);  // translation
            w.f32(0).f32(0).f32(0.7071f).f32(0.7071f).u32(50).u8(1);        // rotation
            // The product wraps modulo 2^32. It ends the fields at 100 bytes, so 12 zeros follow
            // and the times start at byte 112, which must hold if a field is added.
            w.u32(0x9C63A5E1u * shape);
            while (w.size() < 112) w.u8(0);
            for (float x : t) w.f32(x);
            add(w.bytes());
        }
    }
}
