// Test-only writer of the particle system and particle-system node records.
#include "support/scene/ParticleRecords.h"

#include "support/scene/MeshRecords.h"

#include <algorithm>

namespace tvxtest {

Bytes particle_params(const ParticleParams& p, std::string_view version, std::optional<size_t> cut) {
    ByteWriter w(version);
    // The 64 ramp values take 256 bytes and the thirteen floats after them 52, so the texture name
    // starts at byte 308.
    for (int32_t c : p.ramp) w.i32(c);
    for (float f : {p.ttl, p.oscillate_delta, p.oscillate_amplitude, p.emit_angle1, p.emit_angle2, p.speed_range,
                    p.speed, p.particle_size, p.birth_rate, p.gravity, p.spread, p.friction, p.alpha})
        w.f32(f);
    w.str(p.texture_name);
    w.f32(p.time_scale);
    Bytes b = w.take();
    // The cut is clamped because resize would otherwise pad a short record with zeros. A cut of
    // 256 leaves just the ramp.
    if (cut) b.resize(std::min(*cut, b.size()));
    return b;
}

Bytes psys_payload(std::optional<Bytes> node, std::optional<Bytes> params, std::span<const Bytes> extra,
                   bool end_tag) {
    ByteWriter w;
    // A missing argument drops its hunk altogether, while an empty Bytes still writes a hunk, with
    // nothing in it.
    if (node) w.raw(hunk("NODE", *node));
    if (params) w.raw(hunk("PSYS", *params));
    for (const Bytes& e : extra) w.raw(e);
    if (end_tag) w.tag("END ");
    return w.take();
}

Bytes periodic_7450(const PeriodicFields& f) {
    ByteWriter w;
    // Widths are mixed: the three times are 64-bit, their amplitudes 32-bit and the type a single
    // byte, so the fields add up to 59 bytes.
    w.u32(f.axis).u8(f.type).f64(f.attack_time).f32(f.attack_amplitude).f64(f.sustain_time).f32(f.sustain_amplitude);
    w.f64(f.decay_time).f32(f.decay_amplitude).f32(f.offset).f32(f.period).f32(f.final_period).f32(f.phase);
    w.u8(f.absolute).u8(f.damping_lock);
    return hunk("7450", w.bytes());
}

Bytes periodic_7463(uint8_t positive, uint8_t infinite) {
    ByteWriter w;
    w.u8(positive).u8(infinite);
    return hunk("7463", w.bytes());
}

Bytes random_7450(uint32_t axis, float range, float duration) {
    ByteWriter w;
    w.u32(axis).f32(range).f32(duration);
    return hunk("7450", w.bytes());
}

Bytes random_7463(uint32_t axis, float minimum, float maximum, float duration) {
    ByteWriter w;
    // Two bounds stand where random_7450 has one range, giving 16 bytes against 12.
    w.u32(axis).f32(minimum).f32(maximum).f32(duration);
    return hunk("7463", w.bytes());
}

Bytes static_7450(uint32_t axis, float amount, double duration) {
    ByteWriter w;
    // The duration is 64-bit here, unlike the 32-bit one of the random records, so swapping the
    // calls would change the layout.
    w.u32(axis).f32(amount).f64(duration);
    return hunk("7450", w.bytes());
}

Bytes generator_payload(std::span<const Bytes> records, bool end_tag) {
    ByteWriter w;
    for (const Bytes& r : records) w.raw(r);
    if (end_tag) w.tag("END ");
    return w.take();
}

// Both bodies are framed alike, as bare records closed by the end tag, so one writer serves both.
Bytes psdy_payload(std::span<const Bytes> sub_records, bool end_tag) { return generator_payload(sub_records, end_tag); }

}  // namespace tvxtest
