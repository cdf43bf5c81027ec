// Seed corpus of the particle records, written by the test world writer: plain systems with and
// without a texture name, a short parameter record, and particle-system nodes with generators of
// every kind, an out-of-range slot, "7454" and an unknown record.
#include "fuzz/seeds/Seeds.h"
#include "support/scene/MeshRecords.h"
#include "support/nodes/MovableRecords.h"
#include "support/scene/ParticleRecords.h"

#include <vector>

namespace {

using namespace tvxtest;

// Mode byte, four frame steps, then the payload.
Bytes input(uint8_t mode, std::initializer_list<uint16_t> steps, const Bytes& payload) {
    ByteWriter w;
    w.u8(mode);
    for (uint16_t s : steps) w.u16(s);
    w.raw(payload);
    return w.take();
}

Bytes system_body(const ParticleParams& p) { return psys_payload(node_record("jet", kIdentity16, 0), particle_params(p)); }

}  // namespace

TVX_SEEDS(particles) {
    ParticleParams plain;
    plain.birth_rate = 500.0f;
    add(input(0, {16, 16, 16, 16}, system_body(plain)));
    ParticleParams named = plain;
    named.texture_name = "spark";
    named.alpha = 0.5f;
    add(input(0, {100, 3000, 16, 40000}, system_body(named)));
    add(input(0, {16, 16, 16, 16}, psys_payload(std::nullopt, particle_params(plain, "0300", 200))));

    PeriodicFields wave;
    wave.axis = 8;
    wave.type = 3;
    wave.period = 0.5f;
    const std::vector<Bytes> periodic = {periodic_7450(wave), periodic_7463(1, 0)};
    const std::vector<Bytes> random = {random_7463(6, 0.5f, 2.0f, 100.0f)};
    const std::vector<Bytes> fixed = {static_7450(13, 2.0f, 1000.0)};
    const std::vector<Bytes> stray = {static_7450(40, 2.0f, 0.0)};
    const std::vector<Bytes> subs = {hunk("PSYS", system_body(plain)),
                                     hunk("MMOV", movable_record(5, 10)),
                                     hunk("7451", generator_payload(periodic)),
                                     hunk("7453", generator_payload(random)),
                                     hunk("7452", generator_payload(fixed)),
                                     hunk("7452", generator_payload(stray)),
                                     hunk("7454", Bytes{1, 2, 3, 4}),
                                     hunk("ZZZZ", Bytes{9})};
    add(input(1, {16, 33, 16, 500}, psdy_payload(subs)));
    add(input(1, {16, 16, 16, 16}, psdy_payload(std::vector<Bytes>(subs.begin(), subs.begin() + 2), false)));
}
