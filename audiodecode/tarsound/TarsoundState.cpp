// Creation and release of a Tarsound decoder, and its scratch arena.
#include "audiodecode/tarsound/TarsoundState.h"

#include "audiodecode/tarsound/TarsoundUnpack.h"
#include "audiodecode/codebooks/TarsoundCodebooks.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace tvx::audiodecode {

// Builds a decoder in one pass, tears it down through its destructor, and runs the bump allocator
// behind its scratch memory. VoxInitDecodeAC looks up the mode and calls build, which checks the
// codebook sizes before converting them to float, derives lengths and limits, then makes the
// windows and transform tables. Order matters here: twininit has to run before the vector geometry
// is checked, and the bit table comes last because it is made from the filled state. Ownership of
// the state passes to the caller's slot partway through build, and that point decides who frees it
// after a failure.
int voxStackSetM(VoxStack** slot, size_t size, const char* /*source*/) {
    VoxStack* a = new (std::nothrow) VoxStack;
    if (a == nullptr) return 1;
    a->block.reset(new (std::nothrow) uint8_t[size]);
    if (!a->block) {
        delete a;
        return 1;
    }
    a->base = reinterpret_cast<uintptr_t>(a->block.get());
    // Moves to the 8-byte boundary strictly above the base, skipping 1 to 8 bytes: bases 0x1000
    // and 0x1005 both give 0x1008. With a tiny size the top can therefore start beyond the end.
    a->top = (a->base & ~uintptr_t(7)) + 8;
    a->end = a->base + size;
    a->high = a->top;
    *slot = a;
    return 0;
}

void* voxStackStart(VoxStack* a, size_t n) {
    // The step goes past n to the next multiple of 8, so 0 or 5 bytes take 8 and 8 bytes take 16.
    // This keeps the top aligned and gives even an empty reservation its own address.
    const size_t step = vox_stack_step(n);
    // The first test must come before the subtraction: the values are unsigned, and a top above
    // the end would wrap to a huge remainder.
    if (a->top > a->end || step > a->end - a->top) {
        ++a->overflows;
        return nullptr;
    }
    void* p = reinterpret_cast<void*>(a->top);
    a->top += step;
    a->high = std::max(a->high, a->top);
    return p;
}

// Needs the same n as the matching voxStackStart, in reverse order, and only for a reservation
// that succeeded. Nothing here checks this.
void voxStackEnd(VoxStack* a, size_t n) { a->top -= vox_stack_step(n); }

// Accepts a slot holding null, as when build fails before the arena exists, because deleting null
// does nothing.
void voxStackUnSet(VoxStack** slot, const char* /*source*/) {
    delete *slot;
    *slot = nullptr;
}

TwDecoderState::~TwDecoderState() { voxStackUnSet(&arena, "tarsound"); }

namespace {

constexpr double kPi = std::numbers::pi;

// Smallest k with 2^k >= n, so it is exact only for powers of two: 512 gives 9, 500 also gives 9.
int log2_of(int n) {
    int k = 0;
    while ((1 << k) < n) ++k;
    return k;
}

// A quarter sine sampled at half steps. The squares of entries k and len-1-k add up to 1, which
// lets a rise and the reversed window of the same length overlap without changing the level.
void sine_window(std::vector<float>& w, int len) {
    w.resize(size_t(len));
    for (int k = 0; k < len; ++k) w[size_t(k)] = float(std::sin((k + 0.5) * kPi / (2.0 * len)));
}

// Zeros, the rising half of a shorter window, then ones up to N.
void transition_window(std::vector<float>& w, int N, int zeros, const std::vector<float>& rise) {
    w.assign(size_t(N), 1.0f);
    std::fill(w.begin(), w.begin() + zeros, 0.0f);
    std::copy(rise.begin(), rise.end(), w.begin() + zeros);
}

void to_float(std::vector<float>& out, std::span<const int16_t> in, float divisor) {
    out.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i) out[i] = float(in[i]) / divisor;
}

// The codebooks of the set against the sizes the mode's geometry indexes.
bool sizes_match(const CodebookSet& set, const TwModeTable& m) {
    const uint16_t* z = m.wCodebookSizes;
    return set.shape[0].size() == z[0] && set.shape[1].size() == z[0] && set.shape[2].size() == z[1] &&
           set.shape[3].size() == z[1] && set.shape[4].size() == z[2] && set.shape[5].size() == z[2] &&
           set.env.size() == z[3] && set.envM.size() == z[4] && set.envS.size() == z[5] && set.pit.size() == z[6] &&
           set.lsp.size() == z[7];
}

bool build(TwDecoderState* s, const TwModeCode& code, TwDecoderState** slot) {
    const TwModeTable* m = tw_mode_table(code.rateClass, code.kbps);
    if (m == nullptr) return false;
    s->mode = m;
    s->rateClass = code.rateClass;
    s->kbps = code.kbps;
    if (voxStackSetM(&s->arena, size_t(kTarsoundArenaBytes), "tarsound") != 0) return false;

    const CodebookSet* set = tarsound_codebooks(code.rateClass);
    // Later code indexes the books by sizes taken from the mode, so a set of any other size is
    // refused before use.
    if (set == nullptr || !sizes_match(*set, *m)) return false;
    for (int k = 0; k < 6; ++k) to_float(s->shape[k], set->shape[k], 1.0f);
    to_float(s->envelope[TW_LONG], set->env, 2048.0f);
    to_float(s->envelope[TW_MEDIUM], set->envM, 2048.0f);
    to_float(s->envelope[TW_SHORT], set->envS, 2048.0f);
    to_float(s->pitchBook, set->pit, 2048.0f);

    s->channels = code.channels;
    // Up to and including this call, a failure leaves the slot alone and VoxInitDecodeAC deletes
    // the state. Every later return of false leaves a partly built state in the slot.
    if (twininit(s, code.rateClass, code.kbps, code.channels - 1) != 0) return false;
    *slot = s;

    const int N = m->wFrameLength;
    s->N = N;
    s->S = m->chShortBlocks;
    s->M = m->chMediumBlocks;
    s->shortLength = N / s->S;
    s->mediumLength = N / s->M;
    s->log2N = log2_of(N);
    s->log2Short = log2_of(s->shortLength);
    s->log2Medium = log2_of(s->mediumLength);
    s->codedWidth[TW_LONG] = N;
    s->codedWidth[TW_MEDIUM] = s->mediumLength;
    s->codedWidth[TW_SHORT] = s->shortLength;
    s->gainLevels = 1 << m->chGainBits;
    s->subGainLevels = 1 << m->chSubGainBits;
    // Dividing by levels - 1 makes the highest code reach the full range: 3 bits would give 8
    // levels and 7 steps.
    s->gainStep = float(m->dwGainRange) / float(s->gainLevels - 1);
    s->subGainStep = m->fSubGainRange / float(s->subGainLevels - 1);
    s->pitchGainStep = 25000.0f / float((1 << m->chPitchGainBits) - 1);
    const int C = s->channels;
    // These products are the numbers of fields a frame can carry, checked against the fixed arrays
    // of TwFrameParams. Two channels of 8 short blocks, for instance, need 2 * 9 = 18 gain
    // entries.
    if (s->blocks(TW_SHORT) * C * m->chEnvFieldsShort > kTarsoundMaxEnvelopeFields ||
        s->blocks(TW_MEDIUM) * C * m->chEnvFieldsMedium > kTarsoundMaxEnvelopeFields ||
        C * (s->S + 1) > kTarsoundMaxGains || 2 + m->chLspSecondFields > kTarsoundLspFields)
        return false;

    // The LSP decoder: rows padded to a fixed stride, the two predictor sets, the split points.
    TwLspDecoder& lsp = s->lsp;
    const int P = m->chLspOrder;
    lsp.order = P;
    lsp.firstRows = 1 << m->chLspFirstBits;
    lsp.secondRows = 1 << m->chLspSecondBits;
    // The book holds both stages and then two predictor rows, all P wide. Order 12 with 32 and 8
    // rows needs (32 + 8 + 2) * 12 = 504 values.
    if (P > kTarsoundLspStride || m->chLspSecondFields != 3 || lsp.firstRows + lsp.secondRows > kTarsoundLspRows ||
        set->lsp.size() != size_t((lsp.firstRows + lsp.secondRows + 2) * P))
        return false;
    lsp.rows.assign(size_t((lsp.firstRows + lsp.secondRows) * kTarsoundLspStride), 0.0f);
    // The source rows are packed P apart while the copies are kTarsoundLspStride apart; the
    // padding stays zero.
    for (int r = 0; r < lsp.firstRows + lsp.secondRows; ++r)
        for (int j = 0; j < P; ++j) lsp.rows[size_t(r * kTarsoundLspStride + j)] = set->lsp[size_t(r * P + j)];
    const size_t predictors = size_t((lsp.firstRows + lsp.secondRows) * P);
    for (int f = 0; f < 2; ++f)
        for (int j = 0; j < P; ++j) lsp.predictor[f][j] = set->lsp[predictors + size_t(f * P + j)];
    lsp.split[0] = 0;
    // Three unequal parts, matching the three second-stage fields: order 12 splits at 0, 3, 8, 12
    // and order 16 at 0, 4, 11, 16.
    lsp.split[1] = P / 3 - 1;
    lsp.split[2] = P - P / 3;
    lsp.split[3] = P;
    lsp.switchOn = -1;

    // Windows, and the IMDCT rotations and transform tables of the three block lengths.
    sine_window(s->winLong, N);
    sine_window(s->winMedium, s->mediumLength);
    // Short blocks cross-fade over only half their length, so a 64-sample block uses a 32-value
    // window.
    sine_window(s->winShort, s->shortLength / 2);
    for (int kind = 0; kind < 3; ++kind) {
        const int c = s->block_length(kind);
        std::vector<float>& tw = s->imdctTwiddle[kind];
        tw.resize(size_t(c));
        for (int j = 0; j < c / 2; ++j) {
            // imdct_m uses the same pairs before and after its transform, with the cosine at 2j
            // and the sine at 2j + 1.
            const double a = kPi * (8.0 * j + 1.0) / (8.0 * c);
            tw[size_t(2 * j)] = float(std::cos(a));
            tw[size_t(2 * j + 1)] = float(std::sin(a));
        }
        // The transform has c/2 complex points, hence one order less: length 512 needs order 8.
        s->fft[kind] = nspFftTables(log2_of(c) - 1);
        if (!s->fft[kind]) return false;
    }

    s->overlap.assign(size_t(C * N), 0.0f);
    s->output.assign(size_t(C * N), 0.0f);

    // Bark envelopes.
    const int fields[3] = {m->chEnvFieldsLong, m->chEnvFieldsMedium, m->chEnvFieldsShort};
    const int bits[3] = {m->chEnvBitsLong, m->chEnvBitsMedium, m->chEnvBitsShort};
    for (int kind = 0; kind < 3; ++kind) {
        s->bands[kind] = tw_band_table(code.rateClass, s->block_length(kind));
        if (s->bands[kind].empty()) return false;
        s->bandCount[kind] = int(s->bands[kind].size());
        s->envFields[kind] = fields[kind];
        s->envBits[kind] = bits[kind];
        // Bands must divide evenly among the fields, since each field selects one vector of
        // bandCount / fields values.
        if (fields[kind] < 1 || s->bandCount[kind] % fields[kind] != 0 || s->bandCount[kind] > kTarsoundMaxBands)
            return false;
        s->envVectorLength[kind] = s->bandCount[kind] / fields[kind];
        if (s->envelope[kind].size() != size_t(s->envVectorLength[kind]) << bits[kind]) return false;
        s->barkMemory[kind].assign(size_t(C * s->bandCount[kind]), 0.1f);
    }
    // The shape and pitch codebooks must hold 64 (pitch: 128) rows of the geometry's row length.
    for (int kind = 0; kind < 3; ++kind) {
        // Shape books come in pairs stored as long, short, medium, unlike the kind numbering, so
        // medium starts at 4 and short at 2.
        const int first = kind == TW_LONG ? 0 : kind == TW_MEDIUM ? 4 : 2;
        if (s->shape[first].size() != size_t(64 * s->geometry[kind].rowLength)) return false;
    }
    if (s->pitchBook.size() != size_t(128 * s->pitch.rowLength) ||
        m->chPitchVectorLength > kTarsoundMaxPitchLength ||
        s->pitch.start[size_t(s->pitch.vectors)] != C * m->chPitchVectorLength)
        return false;

    // The extrapolation's Hann window and the transition windows.
    s->hannLength = code.rateClass == 8 ? 261 : code.rateClass == 11 ? 361 : 721;
    // Half the window on each side of the frame boundary must fit in half a frame, or the two
    // pieces sas places in its buffer would collide.
    if (s->hannLength > kTarsoundMaxHann || s->hannLength / 2 > N / 2) return false;
    s->hann.resize(size_t(s->hannLength));
    // The i + 1 and length + 1 leave out the zero end points. For length 261 the peak of 1 falls
    // on index 130, the centre sas relies on.
    for (int i = 0; i < s->hannLength; ++i)
        s->hann[size_t(i)] = float(0.5 * (1.0 - std::cos(2.0 * kPi * (i + 1) / (s->hannLength + 1))));
    transition_window(s->transMedium, N, (N - s->mediumLength) / 2, s->winMedium);
    // With N = 512 and short length 64 this gives 240 zeros, a 32-value rise, then 240 ones,
    // centred on the middle of the frame.
    transition_window(s->transShort, N, (N - s->shortLength) / 2 + s->shortLength / 4, s->winShort);
    s->lostCount = 0;
    s->concealCount = 0;
    s->prevType = 0;

    // Must be set before the bit table is built from the state.
    s->ancillaryBits = code.rateClass == 22 ? (C == 2 ? 3 : 2) : 0;
    return initBitTableGemini(&s->bitTable, *s);
}

}  // namespace

// The slot's earlier value is overwritten without being released, so a decoder already held there
// has to be freed first.
int VoxInitDecodeAC(TwDecoderState** slot, uint32_t modeCode) {
    const TwModeCode* code = tw_find_mode(modeCode);
    if (slot == nullptr || code == nullptr) return 1;
    TwDecoderState* s = new (std::nothrow) TwDecoderState;
    if (s == nullptr) return 1;
    bool ok = false;
    // The vectors throw when memory runs out; catching that here turns it into the same result
    // code as other failures.
    try {
        ok = build(s, *code, slot);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // Before the state reached the slot it is ours to free; after, the caller's release frees it.
    if (!ok && *slot != s) delete s;
    return ok ? 0 : 1;
}

int VoxFreeDecodeAC(TwDecoderState** slot) {
    if (slot == nullptr || *slot == nullptr) return 0;
    delete *slot;
    *slot = nullptr;
    // Runs after the delete, once the state has given up the transform tables it held.
    nspFreeFftResources();
    return 0;
}

}  // namespace tvx::audiodecode
