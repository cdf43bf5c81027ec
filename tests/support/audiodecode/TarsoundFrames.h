// Test-only Tarsound frame writer: the frame layout of each codec worked out again from the
// allocation rules (independently of the decoder), a packer that runs the field list in reverse
// onto the LSB-first ring writer, and a parameter-level encoder over the test codebook set.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/fileformat/RingBitWriter.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tvxtest {

enum class TsCodec { AC08, AC10, AC24, ACS20, ACS48 };
constexpr TsCodec kAllTsCodecs[] = {TsCodec::AC08, TsCodec::AC10, TsCodec::AC24, TsCodec::ACS20, TsCodec::ACS48};
std::string ts_name(TsCodec codec);

// Frame kinds as the tests name them.
constexpr int kTsLong = 0, kTsMedium = 1, kTsShort = 2;

struct TsLayout {
    TsCodec codec;
    int rateClass, channels, N, S, M;
    int budget;     // T, before the ancillary field
    int ancillary;  // bits
    int lspFirstBits, lspSecondBits, lagBits, pitchGainBits, pitchLength;
    int envFields[3], envBits[3], bands[3];
    std::vector<int> vectorBits[3];
    std::vector<int> vectorLength[3];
    std::vector<int> pitchBits, pitchVectorLength;
    // position -> (vector, element) of each kind, from the interleave rules
    std::vector<std::pair<int, int>> where[3];
    std::vector<std::pair<int, int>> pitchWhere;
    int blocks(int kind) const { return kind == kTsLong ? 1 : kind == kTsMedium ? M : S; }
    int block_length(int kind) const { return N / blocks(kind); }
};
TsLayout ts_layout(TsCodec codec);

// A frame's field values, sized by the layout.
struct TsFrame {
    int type = 0;
    uint32_t cutoff = 0;
    std::vector<uint32_t> vqFirst, vqSecond;
    std::vector<uint32_t> envelope, envelopeFlag, gain;
    std::vector<std::array<uint32_t, 5>> lsp;  // per channel: switch, first, three second-stage
    std::vector<uint32_t> pitchFirst, pitchSecond;
    std::vector<uint32_t> pitchLag, pitchGain;
    uint32_t ancillary = 0;
};
// A frame of the kind of `type` with every field 0 (a lost frame for type 15).
TsFrame ts_frame(const TsLayout& l, int type);
TsFrame ts_random_frame(const TsLayout& l, int type, std::mt19937& rng);
int ts_kind(int type);  // -1 for 15

// (value, width) in reading order; a lost frame is its type alone.
std::vector<std::pair<uint32_t, int>> ts_fields(const TsLayout& l, const TsFrame& f);
void ts_pack(RingBitWriter& w, const TsLayout& l, const TsFrame& f);
Bytes ts_pack_frames(const TsLayout& l, const std::vector<TsFrame>& frames);

// Parameter-level encoding over the test codebook set (row r of a shape book is an impulse at
// element r - 1, row 0 is zero): the first and second index of the vector that holds coefficient
// `position` of the kind (channel-major, then block) put `halves` half-weight impulses at it:
// 1 or 2 positive ones, or -1 for one negative.
void ts_place(const TsLayout& l, TsFrame& f, int kind, int position, int halves);

}  // namespace tvxtest
