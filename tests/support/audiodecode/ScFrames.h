// Test-only SC36 layer packer and parameter quantisers, written from the layer layouts and the
// dequantisation rules with their own copies of the tables they need.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/fileformat/RingBitWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tvxtest {

// The fields of a base layer, in stream order.
struct ScBase {
    uint32_t pitch = 0;    // 8 bits
    uint32_t gain = 0;     // 6 bits
    uint32_t voicing = 0;  // 4 bits: level in bits 0-2, bit 3 "mid equals end"
    // Stage 0 first and second, stage 1 first and second, stage 2 first and second, stage 3 first
    // and second, stage 4, stage 5: 5, 5, 5, 4, 5, 3, 5, 2, 5, 5 bits.
    std::array<uint32_t, 10> envelope{};
    uint32_t reserved = 0;  // 1 bit
    // The continuation flag; unset means "set exactly when the frame has an enhancement layer".
    std::optional<uint32_t> continuation;
};

// The fields of an enhancement layer, in stream order.
struct ScEnhancement {
    std::array<uint32_t, 2> refinement{};  // 3 bits each
    std::array<uint32_t, 8> phase{};       // 7 bits each: sign in bit 6
    uint32_t reserved = 0;
    uint32_t continuation = 0;  // must be 0 in a valid frame
};

struct ScFrame {
    ScBase base;
    std::optional<ScEnhancement> enhancement;
};

constexpr unsigned kScEnvelopeWidths[10] = {5, 5, 5, 4, 5, 3, 5, 2, 5, 5};

// One layer of 64 bits at the writer's position.
void pack_sc_base(RingBitWriter& w, const ScBase& b, uint32_t continuation);
void pack_sc_enhancement(RingBitWriter& w, const ScEnhancement& e);
void pack_sc_frame(RingBitWriter& w, const ScFrame& f);
// Bytes a frame takes: 8, or 16 with an enhancement layer.
size_t sc_frame_bytes(const ScFrame& f);
// Frames one after another from byte 0 of a buffer just long enough for them.
Bytes pack_sc_frames(const std::vector<ScFrame>& frames);
// Frames written into a ring of `size` bytes from byte `start` on, wrapping at the end.
Bytes pack_sc_ring(const std::vector<ScFrame>& frames, size_t size, size_t start);

// Reference tables.
extern const std::array<float, 64> kRefScGain;
extern const std::array<float, 8> kRefScVoicing;
extern const std::array<int, 64> kRefScPhaseMap;

// The period of a pitch index, from the formula with its single-precision constants.
double sc_pitch(unsigned index);
// The nearest index of a period (the inverse of sc_pitch), of a gain and of a voicing.
uint32_t quantise_sc_pitch(double period);
uint32_t quantise_sc_gain(double gain);
uint32_t quantise_sc_voicing(double pv, bool midEqualsEnd);
// The phase code of the scalar level nearest an end phase (prediction error 0).
uint32_t quantise_sc_phase(double endPhase);
// The phase code that selects codebook entry `entry` (0 to 47), its error negated when `negative`.
uint32_t sc_phase_code_for_entry(unsigned entry, bool negative);

}  // namespace tvxtest
