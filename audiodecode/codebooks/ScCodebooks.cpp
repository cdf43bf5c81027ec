// The SC envelope codebooks. The coder's own tables are not available to this project, so the
// shipped set is a deterministic stand-in: streams decode with the right pitch, loudness, voicing
// and timing, but with an invented spectral envelope.
#include "audiodecode/codebooks/ScCodebooks.h"

#include <atomic>

namespace {

// A 32-bit xorshift generator of our own: the same numbers on every platform and library.
class PlaceholderGenerator {
public:
    explicit PlaceholderGenerator(uint32_t seed) : state_(seed) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // A value in [-magnitude, magnitude] on a grid of 1/4096 of the range.
    float symmetric(float magnitude) {
        const int32_t step = int32_t(next() % 8193u) - 4096;
        return float(step) * (magnitude / 4096.0f);
    }
    // A value whose magnitude lies in [low, high], either sign.
    float signed_between(float low, float high) {
        const float t = float(next() % 4097u) / 4096.0f;
        const float v = low + (high - low) * t;
        return (next() & 1u) ? -v : v;
    }

private:
    uint32_t state_;
};

void fill(CodebookPair* pairs, int count, PlaceholderGenerator& g, float magnitude) {
    for (int i = 0; i < count; ++i) pairs[i] = {g.symmetric(magnitude), g.symmetric(magnitude)};
}

// Rotation-scale pairs: a dominant first component (as the coder's are) and a second one that may
// be 0; the first never is, so no pair is (0, 0).
void fill_rotation(CodebookPair* pairs, PlaceholderGenerator& g, float low, float high) {
    for (int i = 0; i < 32; ++i) pairs[i] = {g.signed_between(low, high), g.symmetric(0.3f * high)};
}

void fill_stage(RSMSVQ_STAGE& s, int32_t secondSize, PlaceholderGenerator& g, float firstMagnitude,
                float rotationLow, float rotationHigh) {
    s.iFirstSize = 32;
    s.iSecondSize = secondSize;
    fill(s.pFirst, 32, g, firstMagnitude);
    fill_rotation(s.pRotScale, g, rotationLow, rotationHigh);
    fill(s.pInCell, 32, g, 1.5f);
    fill(s.pOutCell, 32, g, 1.5f);
}

EnvelopeCodebooks make_placeholders() {
    EnvelopeCodebooks set{};
    PlaceholderGenerator g(0x5C36E11Bu);
    fill_stage(set.stage0Voiced, kScSecondStageSizes[0], g, 0.6f, 8.0f, 17.0f);
    fill_stage(set.stage0Other, kScSecondStageSizes[0], g, 0.8f, 5.0f, 12.0f);
    for (int s = 0; s < 3; ++s) fill_stage(set.stages[s], kScSecondStageSizes[s + 1], g, 0.35f, 6.0f, 16.0f);
    fill(set.pStage4, 32, g, 0.4f);
    fill(set.pStage5, 32, g, 0.35f);

    // The leading entries known from the coder, in their places.
    RSMSVQ_STAGE& v = set.stage0Voiced;
    v.pFirst[0] = {0.291385f, -0.214517f};
    v.pFirst[1] = {0.265026f, 0.137774f};
    v.pFirst[2] = {-0.070234f, -0.257835f};
    v.pRotScale[0] = {16.54336f, 1.04082f};
    v.pRotScale[1] = {13.76112f, 1.909513f};
    v.pRotScale[2] = {14.4038f, -3.59127f};
    v.pInCell[0] = {1.18298f, 1.058207f};
    v.pInCell[1] = {1.436938f, 0.536537f};
    v.pOutCell[0] = {1.013353f, 1.440477f};
    v.pOutCell[1] = {-0.419108f, 0.546414f};
    RSMSVQ_STAGE& o = set.stage0Other;
    o.pFirst[0] = {0.534608f, -0.026648f};
    o.pFirst[1] = {-0.731571f, -0.106784f};
    o.pRotScale[0] = {11.97622f, 0.0f};
    o.pRotScale[1] = {-5.473183f, -5.473183f};
    o.pRotScale[2] = {0.0f, -9.567114f};
    set.pStage4[0] = {-0.086479f, -0.06294f};
    set.pStage4[1] = {0.346698f, -0.375744f};
    set.pStage5[0] = {-0.006447f, -0.157984f};
    set.pStage5[1] = {0.309185f, -0.078486f};
    return set;
}

std::atomic<const EnvelopeCodebooks*> g_installed{nullptr};

}  // namespace

const EnvelopeCodebooks& sc_placeholder_codebooks() {
    static const EnvelopeCodebooks set = make_placeholders();
    return set;
}

const EnvelopeCodebooks& sc_envelope_codebooks() {
    const EnvelopeCodebooks* installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : sc_placeholder_codebooks();
}

void sc_set_envelope_codebooks(const EnvelopeCodebooks* set) { g_installed.store(set, std::memory_order_release); }
