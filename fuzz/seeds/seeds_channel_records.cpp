// Seed corpus of motion-channel records, written by the test world writer: keyframe play (first
// byte even) and jump-to (odd) records, XYZ channel records (bit 2 set) with and without
// generator records, trackball records (bit 7 set), look-at (bit 6) and material (bits 6 and 5)
// records, and vertex keyframe records (bit 3 set) with every shared tag, unknown tags, short and
// unended records, each behind 20 step times of ordinary, huge, tiny, negative and not-a-number
// values.
#include "fuzz/seeds/Seeds.h"
#include "support/anim/ChannelRecords.h"
#include "support/anim/GeneratorChannelRecords.h"
#include "support/scene/ParticleRecords.h"
#include "support/scene/SceneRecords.h"
#include "support/anim/TrackballRecords.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace tvxtest;

std::vector<float> ordinary() {
    std::vector<float> t;
    for (int i = 0; i < 20; ++i) t.push_back(1000.0f + 40.0f * float(i));
    return t;
}

std::vector<float> hostile() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    return {0, 1e-30f, 1e30f, -5, nan, 7, 7, inf, -inf, 3e38f, 100, 1e-45f, 2e9f, -1e9f, 55, nan, 60, 65, 70, 1e7f};
}

Bytes input(uint8_t kind, const std::vector<float>& times, const Bytes& record) {
    ByteWriter w;
    w.u8(kind);
    for (float t : times) w.f32(t);
    w.raw(record);
    return w.take();
}

}  // namespace

TVX_SEEDS(channel_records) {
    ChannelBase looping;
    looping.loop = 1;
    looping.oscillate = 1;
    looping.repeat = 3;
    ChannelBase framed;
    framed.flags = 0xCA;
    framed.target = "Camera";
    KeyframesParams forward;
    forward.start = 0;
    forward.end = 30;
    KeyframesParams backward;
    backward.start = 30;
    backward.end = 0;
    backward.transition = 200;
    KeyframesParams retargeted = forward;
    retargeted.retarget = 1;
    retargeted.retargeted = 0;
    KeyframesParams partial = forward;
    partial.position = 0;
    partial.transition = 1e300;
    JumpToParams jump;
    jump.target = 10;
    JumpToParams instant;
    instant.transition = 0;
    instant.target = 30;

    const std::vector<Bytes> keyframe_records = {
        ChannelRecord().base(looping).keyframes(forward).end().bytes(),
        ChannelRecord().base(framed).soundtrack("Bell").motion_name("Default motion").keyframes(backward).end().bytes(),
        ChannelRecord().keyframes(retargeted).record(tag("ZZZZ"), Bytes{1, 2, 3}).end().bytes(),
        ChannelRecord().base(looping).keyframes(partial).bytes(),
        ChannelRecord().record(tag("7443"), Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x7F, 1}).end().bytes(),
    };
    for (const Bytes& r : keyframe_records) {
        add(input(0, ordinary(), r));
        add(input(2, hostile(), r));
    }
    const std::vector<Bytes> jump_records = {
        ChannelRecord().base(looping).jumpto(jump).end().bytes(),
        ChannelRecord().base(framed).jumpto(instant).motion_name("Walk").end().bytes(),
        ChannelRecord().jumpto(jump, 6).end().bytes(),
    };
    for (const Bytes& r : jump_records) {
        add(input(1, ordinary(), r));
        add(input(3, hostile(), r));
    }
    // XYZ: angle orders in and beyond the table, an empty order record, shared tags.
    const std::vector<Bytes> xyz_records = {
        ChannelRecord().record(tag("7443"), Bytes{6}).base(looping).end().bytes(),
        ChannelRecord().base(framed).record(tag("7443"), Bytes{200}).soundtrack("Bell").end().bytes(),
        ChannelRecord().record(tag("7443"), Bytes{}).record(tag("7454"), Bytes{1, 2}).end().bytes(),
        ChannelRecord().base(looping).bytes(),
    };
    // Bit 2 picks the XYZ channel, bits 3 and up its type: rotation, translation, scale.
    for (uint8_t type = 0; type < 3; ++type) {
        for (const Bytes& r : xyz_records) {
            add(input(uint8_t(4 | type << 3), ordinary(), r));
            add(input(uint8_t(6 | type << 3), hostile(), r));
        }
    }
    // XYZ channels with generators of every kind: waves, envelopes and sweeps, tiny and huge
    // periods and times, static ramps, random ranges, "7454", axes beyond the slots, cut records.
    PeriodicFields sine;
    sine.sustain_amplitude = 0.5f;
    sine.period = 250.0f;
    sine.final_period = 250.0f;
    PeriodicFields swept;
    swept.axis = 1;
    swept.type = 3;
    swept.attack_time = 100;
    swept.attack_amplitude = 1;
    swept.decay_time = 200;
    swept.decay_amplitude = -2;
    swept.sustain_amplitude = 3;
    swept.period = 0.0001f;
    swept.final_period = 1e9f;
    swept.phase = -1e30f;
    swept.damping_lock = 0;
    PeriodicFields huge;
    huge.axis = 2;
    huge.type = 5;
    huge.sustain_time = 1e300;
    huge.period = 1e-30f;
    huge.final_period = 1e-30f;
    huge.absolute = 1;
    Bytes cut_static = static_7450(2, 1.0f, 10.0);
    cut_static.resize(6);
    const std::vector<Bytes> sine_records{periodic_7450(sine), periodic_7463(1, 1)};
    const std::vector<Bytes> generator_records = {
        ChannelRecord().record(tag("7443"), angle_order_body(5)).raw(generator_record("7451", sine_records))
            .raw(generator_record("7451", periodic_7450(swept))).raw(generator_record("7453", random_7450(2, 3.0f, 120.0f)))
            .base(looping).end().bytes(),
        ChannelRecord().raw(generator_record("7452", static_7450(0, 2.0f, 20.0)))
            .raw(generator_record("7452", static_7450(1, -1.0f, 0.0)))
            .raw(generator_record("7451", periodic_7450(huge))).end().bytes(),
        ChannelRecord().base(framed).raw(generator_record("7453", random_7463(0, 1e38f, -1e38f, 1e-30f)))
            .raw(generator_record("7454", static_7450(1, 1.0f, 5.0))).raw(generator_record("7452", static_7450(7, 1.0f, 5.0)))
            .raw(generator_record("7452", std::vector<Bytes>{cut_static}, false)).end().bytes(),
    };
    for (uint8_t type = 0; type < 3; ++type) {
        for (const Bytes& r : generator_records) {
            add(input(uint8_t(4 | type << 3), ordinary(), r));
            add(input(uint8_t(6 | type << 3), hostile(), r));
        }
    }
    // Bit 6 picks the look-at (bit 4 turns the camera), bits 6 and 5 the material channel.
    LookAtParams ahead;
    ahead.target = "Target";
    LookAtParams inverted;
    inverted.duration = 1e-30;
    inverted.axis = 0;
    inverted.invert = 1;
    LookAtParams odd_axis;
    odd_axis.axis = -7;
    odd_axis.duration = 1e300;
    Bytes cut_look = lookat_body(ahead);
    cut_look.resize(9);
    const std::vector<Bytes> look_records = {
        ChannelRecord().record(tag("7443"), lookat_body(ahead)).base(looping).end().bytes(),
        ChannelRecord().base(framed).record(tag("7443"), lookat_body(inverted)).end().bytes(),
        ChannelRecord().record(tag("7443"), lookat_body(odd_axis)).soundtrack("Bell").end().bytes(),
        ChannelRecord().record(tag("7443"), cut_look).bytes(),
    };
    for (const Bytes& r : look_records)
        for (uint8_t kind : {0x40, 0x42, 0x50, 0x52}) add(input(kind, kind & 2 ? hostile() : ordinary(), r));
    const std::vector<Bytes> material_records = {
        ChannelRecord().record(tag("MATN"), material_record(MaterialFields{})).base(looping).end().bytes(),
        ChannelRecord().base(framed).soundtrack("Bell").end().bytes(),
        ChannelRecord().end().bytes(),
    };
    for (const Bytes& r : material_records) {
        add(input(0x60, ordinary(), r));
        add(input(0x62, hostile(), r));
    }
    // Bit 7 picks the trackball: every mode of each button, friction of every sign, spin on and
    // off, exclusive, a cut parameter record.
    std::vector<Bytes> trackball_records;
    for (uint8_t m = 0; m < 22; m += 3) {
        TrackballParams p;
        p.modes = {m, uint8_t(m + 1), uint8_t(m + 2)};
        p.friction = m % 2 ? 0.0 : (m % 3 ? -5.0 : 300.0);
        p.keep_translation = int8_t(m % 2);
        trackball_records.push_back(ChannelRecord()
                                        .base(looping)
                                        .record(tag("7443"), trackball_params_body(p))
                                        .record(tag("7472"), trackball_exclusive_body(1))
                                        .end()
                                        .bytes());
    }
    TrackballParams still;
    still.spin_enabled = 0;
    Bytes cut = trackball_params_body(still);
    cut.resize(9);
    trackball_records.push_back(ChannelRecord().record(tag("7443"), cut).end().bytes());
    for (const Bytes& r : trackball_records) {
        add(input(0x80, ordinary(), r));
        add(input(0x82, hostile(), r));
    }
    // Bit 3 picks the vertex keyframe channel (bit 0 its jump-to, bit 4 a sparse frame table):
    // a range within the store, one past it and backwards, a retargeted one, and a cut record.
    const auto vertex = [](double transition, uint8_t hierarchy, int32_t start, int32_t end, uint8_t retarget,
                           double retargeted) {
        ByteWriter body;
        body.f64(transition).u8(hierarchy).i32(start).i32(end).u8(retarget).f64(retargeted).u32(0);
        return body.take();
    };
    Bytes vertex_cut = vertex(50.0, 1, 0, 2, 0, 0.0);
    vertex_cut.resize(7);
    const std::vector<Bytes> vertex_records = {
        ChannelRecord().base(looping).record(tag("7443"), vertex(0.0, 1, 0, 2, 0, 0.0)).end().bytes(),
        ChannelRecord().base(framed).record(tag("7443"), vertex(150.0, 0, 9, -3, 0, 0.0)).end().bytes(),
        ChannelRecord().record(tag("7443"), vertex(1e300, 1, 1, 7, 1, 400.0)).soundtrack("Bell").end().bytes(),
        ChannelRecord().base(looping).record(tag("7443"), vertex_cut).bytes(),
    };
    for (const Bytes& r : vertex_records) {
        add(input(0x08, ordinary(), r));
        add(input(0x19, ordinary(), r));
        add(input(0x0A, hostile(), r));
        add(input(0x1B, hostile(), r));
    }
}
