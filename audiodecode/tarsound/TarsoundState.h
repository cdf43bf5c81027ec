// The Tarsound decoder state: frame geometry, bit table, frame record, float codebooks, memories
// of the parameter decoders and the synthesis, and the scratch arena every decoding step takes its
// temporaries from. Built once by VoxInitDecodeAC, released by VoxFreeDecodeAC.
#pragma once

#include "audiodecode/tarsound/Fft.h"
#include "audiodecode/Limits.h"
#include "audiodecode/tarsound/TarsoundTables.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tvx::audiodecode {

// Frame kinds.
constexpr int TW_LONG = 0;
constexpr int TW_MEDIUM = 1;
constexpr int TW_SHORT = 2;
constexpr int TW_LOST_TYPE = 15;

// The scratch arena: a block, its current top, its end and the high-water mark. Reservations are
// given back in strict reverse order.
struct VoxStack {
    std::unique_ptr<uint8_t[]> block;
    uintptr_t base = 0;
    uintptr_t top = 0;
    uintptr_t end = 0;
    uintptr_t high = 0;
    uint64_t overflows = 0;  // reservations refused because they would pass the end
};
// 0, or 1 when memory is exhausted.
int voxStackSetM(VoxStack** slot, size_t size, const char* source);
// The start of n reserved bytes, or null (counted) when they would pass the end.
void* voxStackStart(VoxStack* arena, size_t n);
void voxStackEnd(VoxStack* arena, size_t n);
void voxStackUnSet(VoxStack** slot, const char* source);
// Bytes a reservation of n bytes advances the top by.
constexpr size_t vox_stack_step(size_t n) { return (n & ~size_t(7)) + 8; }

// A reservation of `count` values of T for the life of a scope.
template <class T>
class ArenaArray {
public:
    ArenaArray(VoxStack* arena, size_t count)
        : arena_(arena), bytes_(count * sizeof(T)), data_(static_cast<T*>(voxStackStart(arena, bytes_))) {}
    ~ArenaArray() {
        if (data_ != nullptr) voxStackEnd(arena_, bytes_);
    }
    ArenaArray(const ArenaArray&) = delete;
    ArenaArray& operator=(const ArenaArray&) = delete;
    explicit operator bool() const { return data_ != nullptr; }
    T* get() const { return data_; }
    T& operator[](size_t i) const { return data_[i]; }

private:
    VoxStack* arena_;
    size_t bytes_;
    T* data_;
};

// The field lists of the three frame kinds, in reading order; the first field is the 4-bit type.
struct TwBitTable {
    uint16_t wFields[3];
    uint16_t wTotalBits[3];
    uint8_t chWidths[3][kTarsoundMaxFields];
};

// One frame's fields sorted by meaning.
struct TwFrameParams {
    int32_t vqFirst[kTarsoundMaxVectors];
    int32_t vqSecond[kTarsoundMaxVectors];
    int32_t envelope[kTarsoundMaxEnvelopeFields];
    int32_t envelopeFlag[kTarsoundMaxEnvelopeFields];
    int32_t gain[kTarsoundMaxGains];
    int32_t lsp[kTarsoundMaxChannels][kTarsoundLspFields];
    int32_t pitchLag[kTarsoundMaxChannels];
    int32_t pitchFirst[kTarsoundMaxPitchVectors];
    int32_t pitchSecond[kTarsoundMaxPitchVectors];
    int32_t pitchGain[kTarsoundMaxChannels];
    int32_t cutoff;
    int32_t frameType;
    int32_t kind;
};

// The vectors of one kind (or of the pitch component): lengths, running starts, bits per vector
// and the map from running element number to coefficient position.
struct TwVectorGeometry {
    int vectors = 0;
    int vqBits = 0;
    int rowLength = 0;  // stride of the kind's codebook rows
    std::vector<int32_t> length;
    std::vector<int32_t> start;
    std::vector<int32_t> bits;
    std::vector<int32_t> interleave;
};

// The LSP decoder record.
struct TwLspDecoder {
    int order = 0;
    int firstRows = 0;
    int secondRows = 0;
    int split[4] = {};
    std::vector<float> rows;  // first-stage then second-stage rows of kTarsoundLspStride floats
    float predictor[2][kTarsoundLspStride] = {};
    int switchOn = -1;
    float prevLsp[kTarsoundMaxChannels][kTarsoundLspStride] = {};
};

struct TwDecoderState {
    const TwModeTable* mode = nullptr;
    int rateClass = 0;
    int kbps = 0;
    int channels = 0;
    int N = 0, S = 0, M = 0;
    int shortLength = 0, mediumLength = 0;
    int log2N = 0, log2Short = 0, log2Medium = 0;
    int codedWidth[3] = {};  // per kind, equal to the block length

    // Geometry (long, medium, short) and the pitch vectors; the bit table and its ancillary field.
    TwVectorGeometry geometry[3];
    TwVectorGeometry pitch;
    TwBitTable bitTable{};
    int ancillaryBits = 0;
    int pitchRowLength = 0;

    // Float codebooks: shape 0..5, envelope per kind, pitch; and the LSP decoder.
    std::vector<float> shape[6];
    std::vector<float> envelope[3];
    std::vector<float> pitchBook;
    TwLspDecoder lsp;
    float lspResidual[kTarsoundMaxChannels][kTarsoundLspStride + 1] = {};

    // Bark envelopes per kind: band ends, counts, fields and bits per block, and the memories.
    std::span<const int16_t> bands[3];
    int bandCount[3] = {};
    int envFields[3] = {};
    int envBits[3] = {};
    int envVectorLength[3] = {};
    std::vector<float> barkMemory[3];

    // Gains.
    int gainLevels = 0, subGainLevels = 0;
    float gainStep = 0.0f, subGainStep = 0.0f, pitchGainStep = 0.0f;

    // Synthesis: output (channel-major, persistent: the extrapolation of a lost frame reads the
    // previous frame from it), overlap, windows, the IMDCT twiddles per block length and the
    // transform tables the decoder holds for its life.
    std::vector<float> output;
    std::vector<float> overlap;
    std::vector<float> winLong, winMedium, winShort;
    std::vector<float> transMedium, transShort;
    std::vector<float> hann;
    int hannLength = 0;
    std::vector<float> imdctTwiddle[3];  // per kind: c/2 (cos, sin) pairs of pi (8j + 1) / (8c)
    FftTablesRef fft[3];                 // per kind: the complex order log2(c) - 1

    TwFrameParams params{};  // the last decoded frame's record; a lost frame leaves it in place
    int lostCount = 0;     // consecutive lost frames
    int concealCount = 0;  // frames concealed since the last decoded one
    int prevType = 0;

    VoxStack* arena = nullptr;
    // Internal faults, counted for tests and fuzzing: NaN samples reaching the PCM conversion and
    // frames given up because the arena was full.
    uint64_t nanSamples = 0;
    uint64_t arenaOverflows = 0;

    ~TwDecoderState();
    // Block length of a kind.
    int block_length(int kind) const { return kind == TW_LONG ? N : kind == TW_MEDIUM ? mediumLength : shortLength; }
    int blocks(int kind) const { return kind == TW_LONG ? 1 : kind == TW_MEDIUM ? M : S; }
};

// 0 on success, 1 for an unknown mode code, a missing table or exhausted memory. From the point
// where the state is stored in the slot, a failure leaves it there for VoxFreeDecodeAC.
int VoxInitDecodeAC(TwDecoderState** slot, uint32_t modeCode);
// Releases the state (a null one answers 0 at once) and empties the process-wide transform cache.
int VoxFreeDecodeAC(TwDecoderState** slot);

}  // namespace tvx::audiodecode
