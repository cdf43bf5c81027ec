// Test-only writer of the particle records: the particle system ("PSYS": "NODE" and the parameter
// record), the particle-system node ("PSDY": "PSYS", "MMOV", the generator records "7451",
// "7452", "7453" carrying "7450" and "7463", and "7454"), with raw overrides for short records and
// hostile values. Written from the record layouts alone; it never calls product code.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/scene/SceneRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tvxtest {

// The parameter record's fields, in record order, with the system's defaults.
struct ParticleParams {
    std::array<int32_t, 64> ramp{};
    float ttl = 1.1f;
    float oscillate_delta = 1.25664f;
    float oscillate_amplitude = 0.03f;
    float emit_angle1 = 0.0f;
    float emit_angle2 = 0.2616667f;
    float speed_range = 3.6000001f;
    float speed = 4.5f;
    float particle_size = 0.15f;
    float birth_rate = 250.0f;
    float gravity = 1.0f;
    float spread = 0.07f;
    float friction = 1.0f;
    float alpha = 0.0f;
    Name texture_name;
    float time_scale = 1.0f;
};

// The parameter record's contents; strings in the form of `version` ("0100": NUL-terminated).
// `cut` keeps only that many leading bytes.
Bytes particle_params(const ParticleParams& p, std::string_view version = "0300",
                      std::optional<size_t> cut = std::nullopt);
// The "PSYS" body: "NODE" and the parameter record when given, extra sub-records, "END ".
Bytes psys_payload(std::optional<Bytes> node, std::optional<Bytes> params, std::span<const Bytes> extra = {},
                   bool end_tag = true);

// Generator records. Periodic "7450": every field of the record.
struct PeriodicFields {
    uint32_t axis = 0;
    uint8_t type = 1;
    double attack_time = 0;
    float attack_amplitude = 0;
    double sustain_time = 1000;
    float sustain_amplitude = 0;
    double decay_time = 0;
    float decay_amplitude = 0;
    float offset = 0;
    float period = 1000;
    float final_period = 1000;
    float phase = 0;
    uint8_t absolute = 0;
    uint8_t damping_lock = 1;
};
Bytes periodic_7450(const PeriodicFields& f);
Bytes periodic_7463(uint8_t positive, uint8_t infinite);
// Random: "7450" with a range, "7463" with minimum and maximum.
Bytes random_7450(uint32_t axis, float range, float duration);
Bytes random_7463(uint32_t axis, float minimum, float maximum, float duration);
// Static "7450": axis, amount, duration as a 64-bit float.
Bytes static_7450(uint32_t axis, float amount, double duration);
// A generator body: the records as given, then "END " unless `end_tag` is false.
Bytes generator_payload(std::span<const Bytes> records, bool end_tag = true);

// "PSDY": the sub-records as given (each already a tagged hunk), then "END " unless `end_tag`
// is false.
Bytes psdy_payload(std::span<const Bytes> sub_records, bool end_tag = true);

}  // namespace tvxtest
