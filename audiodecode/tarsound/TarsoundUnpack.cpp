// Tarsound frame unpacking, bit allocation and frame geometry.
#include "audiodecode/tarsound/TarsoundUnpack.h"

#include <algorithm>

namespace tvx::audiodecode {

// Turns the packed bits of a frame into sorted parameters. twininit shares a mode's bits per frame
// out over vectors, and initBitTableGemini turns that geometry into a list of field widths for
// each frame kind. BitUnpack reads raw values by that list, and UnpackTW walks the same order to
// sort them into the record; VoxUnPackAC runs both for one frame. The geometry must therefore
// exist before the list, and the list before a frame is read. A change to the field order has to
// be made in initBitTableGemini and UnpackTW together.
uint32_t tw_read_field(const uint8_t* bits, uint16_t length, uint16_t* byte, uint8_t* bit, int width) {
    if (width <= 0) return 0;
    uint32_t p = *byte;
    int b = *bit;
    // From bit 6 with width 5, this byte gives 2 bits and b becomes 11. The loop then ors in the
    // next byte shifted up by 2 and leaves b at 3, the new bit position.
    uint32_t value = uint32_t(bits[p]) >> b;
    int got = 8 - b;
    b += width;
    // The test is strict, so a field that ends exactly on a byte boundary does not load the byte
    // after it; the step below then only moves the position on.
    while (b > 8) {
        p = p + 1 >= length ? 0 : p + 1;
        value |= uint32_t(bits[p]) << got;
        got += 8;
        b -= 8;
    }
    if (b == 8) {
        b = 0;
        p = p + 1 >= length ? 0 : p + 1;
    }
    *byte = uint16_t(p);
    *bit = uint8_t(b);
    // The last byte loaded may bring in bits of the next field, which the mask drops.
    return value & ((uint32_t(1) << width) - 1);
}

// Types 2 and 9 to 14 reach the default and count as short. The -1 for 15 must not be used as an
// index into the per-kind tables.
int tw_frame_kind(int type) {
    switch (type) {
    case 0: case 1: case 3: case 5: case 6:
        return TW_LONG;
    case 4: case 7: case 8:
        return TW_MEDIUM;
    case 15:
        return -1;
    default:
        return TW_SHORT;
    }
}

// Rounding up over the bins still left puts the larger shares first: 17 over 3 bins gives 6, 6, 5.
// Bin 0 is therefore the largest, which twininit relies on when it tests only the first entry.
void DistributeBitsInBins(int total, int bins, uint8_t* out) {
    for (int i = 0; i < bins; ++i) {
        const int share = (total + (bins - i) - 1) / (bins - i);
        out[i] = uint8_t(share);
        total -= share;
    }
}

void DistributeLengthInBins(int total, int bins, int32_t* out) {
    for (int i = 0; i < bins; ++i) {
        const int share = (total + (bins - i) - 1) / (bins - i);
        out[i] = share;
        total -= share;
    }
}

namespace {

int lsp_bits(const TwModeTable& m) {
    return m.chLspSwitchBits + m.chLspFirstBits + m.chLspSecondFields * m.chLspSecondBits;
}

// Bits, lengths and starts of n vectors sharing vqBits bits and total elements.
void split_vectors(TwVectorGeometry& g, int vqBits, int total) {
    g.vqBits = vqBits;
    // Rounding up keeps each vector within 14 bits: 100 bits make 8 vectors, four of 13 bits and
    // four of 12.
    g.vectors = (vqBits + 13) / 14;
    g.bits.assign(size_t(g.vectors), 0);
    g.length.assign(size_t(g.vectors), 0);
    // The extra last entry ends up as the total element count, by which interleave sizes its
    // table.
    g.start.assign(size_t(g.vectors) + 1, 0);
    std::vector<uint8_t> b(size_t(g.vectors));
    DistributeBitsInBins(vqBits, g.vectors, b.data());
    DistributeLengthInBins(total, g.vectors, g.length.data());
    for (int i = 0; i < g.vectors; ++i) {
        g.bits[size_t(i)] = b[size_t(i)];
        g.start[size_t(i) + 1] = g.start[size_t(i)] + g.length[size_t(i)];
    }
}

// Running element number to position a; the rotated rows are the full ones below s0 - 1.
void interleave(TwVectorGeometry& g, bool rotate, bool square, bool allRows) {
    const int n = g.vectors;
    g.interleave.assign(size_t(g.start[size_t(n)]), 0);
    // Reads the first length, so there must be at least one vector; twininit checks that before it
    // calls this.
    const int s0 = g.length[0];
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < g.length[size_t(k)]; ++l) {
            // Row l takes one element from each vector, spreading a vector over the whole frame.
            // With n = 4, l = 2 and k = 1 the position is 9; rotation by l makes it 11, while
            // rotation by l * l leaves it at 9. Lengths differ by at most one, so only the last
            // row can be partly filled, and rotating a partial row could leave gaps or run past
            // the end.
            int a = n * l + k;
            if (rotate && (allRows || l < s0 - 1)) a = n * l + (square ? (l * l + k) % n : (l + k) % n);
            g.interleave[size_t(g.start[size_t(k)] + l)] = a;
        }
}

}  // namespace

int twininit(TwDecoderState* s, int rateClass, int kbps, int stereo) {
    const TwModeTable* m = tw_mode_table(rateClass, kbps);
    if (m == nullptr || (stereo != 0 && stereo != 1)) return 1;
    int rows[4];
    if (!tw_row_lengths(rateClass, rows)) return 1;
    const int C = stereo + 1;
    const int N = m->wFrameLength;
    // The small addend keeps a product that rounds to just under a whole number from being cut to
    // one bit less. The bit rate is per channel, hence the factor C.
    const int T = int(float(N) * float(C) * m->fBitRate / m->fSampleRate + 0.001f);
    const int lspBits = lsp_bits(*m);
    // Side bits of one channel in a long frame; the lone 1 is its envelope flag. The sum must
    // match the fields initBitTableGemini pushes, or the vectors get the wrong number of bits.
    const int longSide = m->chGainBits + lspBits + m->chEnvFieldsLong * m->chEnvBitsLong + 1 + m->chPitchLagBits +
                         m->chPitchVectorBits + m->chPitchGainBits;
    // The 6 bits are the 4-bit frame type and the 2-bit cutoff, sent once per frame whatever the
    // channel count.
    const int longBits = T - C * longSide - 6;
    // Envelope, flag and sub-gain repeat for each block, while gain and LSP are sent once per
    // channel. There are no pitch fields in this kind.
    const int mediumBits = T - C * m->chMediumBlocks * (m->chEnvFieldsMedium * m->chEnvBitsMedium + 1 + m->chSubGainBits) -
                           C * (m->chGainBits + lspBits) - 6;
    // Only 4 bits come off here because a short frame has a type but no cutoff field.
    const int shortBits = T - C * m->chShortBlocks * (m->chEnvFieldsShort * m->chEnvBitsShort + 1 + m->chSubGainBits) -
                          C * (m->chGainBits + lspBits) - 4;
    split_vectors(s->geometry[TW_LONG], longBits, N * C);
    split_vectors(s->geometry[TW_MEDIUM], mediumBits, N * C);
    split_vectors(s->geometry[TW_SHORT], shortBits, N * C);
    split_vectors(s->pitch, C * m->chPitchVectorBits, C * m->chPitchVectorLength);
    s->geometry[TW_LONG].rowLength = rows[0];
    s->geometry[TW_MEDIUM].rowLength = rows[1];
    s->geometry[TW_SHORT].rowLength = rows[2];
    s->pitch.rowLength = rows[3];
    // The vector count is tested first because the next test reads entry 0. A refusal here leaves
    // the geometry already written in the state.
    for (const TwVectorGeometry* g : {&s->geometry[0], &s->geometry[1], &s->geometry[2], &s->pitch}) {
        if (g->vectors < 1 || g->vectors > kTarsoundMaxVectors) return 1;
        // Every element must have a codebook column, and every vector at most 14 bits.
        if (g->length[0] > g->rowLength || g->bits[0] > 14) return 1;
    }
    if (s->pitch.vectors > kTarsoundMaxPitchVectors) return 1;
    // With an even count, n * l + k has the parity of k in every row, so an unrotated vector would
    // cover only even or only odd positions. An odd count alternates by itself.
    const bool even = (s->geometry[TW_LONG].vectors % 2) == 0;
    interleave(s->geometry[TW_LONG], stereo == 1 && even, false, false);
    interleave(s->geometry[TW_MEDIUM], s->geometry[TW_MEDIUM].vectors % 2 == 0, true, false);
    interleave(s->geometry[TW_SHORT], s->geometry[TW_SHORT].vectors % 2 == 0, true, false);
    interleave(s->pitch, stereo == 1 && s->pitch.vectors % 2 == 0, true, true);
    return 0;
}

bool initBitTableGemini(TwBitTable* t, const TwDecoderState& s) {
    const TwModeTable& m = *s.mode;
    const int C = s.channels;
    for (int kind = 0; kind < 3; ++kind) {
        int count = 0;
        bool fits = true;
        // A field beyond the limit is dropped and remembered in fits, so the array is not overrun
        // and the failure is reported once the list is through.
        auto push = [&](int width) {
            if (count >= kTarsoundMaxFields) {
                fits = false;
                return;
            }
            t->chWidths[kind][count++] = uint8_t(width);
        };
        auto lsp = [&] {
            for (int c = 0; c < C; ++c) {
                push(m.chLspSwitchBits);
                push(m.chLspFirstBits);
                for (int f = 0; f < m.chLspSecondFields; ++f) push(m.chLspSecondBits);
            }
        };
        const TwVectorGeometry& g = s.geometry[kind];
        push(4);
        if (kind != TW_SHORT) push(2);
        for (int i = 0; i < g.vectors; ++i) {
            // A vector's bits are split over two indices, the first taking the odd bit: 13 becomes
            // 7 and 6. UnpackTW stores them as vqFirst and vqSecond.
            push((g.bits[size_t(i)] + 1) / 2);
            push(g.bits[size_t(i)] / 2);
        }
        if (kind == TW_LONG) {
            for (int i = 0; i < C * m.chEnvFieldsLong; ++i) push(m.chEnvBitsLong);
            for (int c = 0; c < C; ++c) push(1);
            for (int c = 0; c < C; ++c) push(m.chGainBits);
            lsp();
            for (int i = 0; i < s.pitch.vectors; ++i) {
                push((s.pitch.bits[size_t(i)] + 1) / 2);
                push(s.pitch.bits[size_t(i)] / 2);
            }
            for (int c = 0; c < C; ++c) {
                push(m.chPitchLagBits);
                push(m.chPitchGainBits);
            }
        } else {
            const int B = s.blocks(kind);
            const int fields = kind == TW_MEDIUM ? m.chEnvFieldsMedium : m.chEnvFieldsShort;
            const int bits = kind == TW_MEDIUM ? m.chEnvBitsMedium : m.chEnvBitsShort;
            for (int i = 0; i < C * B * fields; ++i) push(bits);
            for (int i = 0; i < C * B; ++i) push(1);
            for (int c = 0; c < C; ++c) {
                push(m.chGainBits);
                for (int b = 0; b < B; ++b) push(m.chSubGainBits);
            }
            lsp();
        }
        // Placed last so that BitUnpack moves the read position past these bits; UnpackTW does not
        // copy them.
        if (s.ancillaryBits > 0) push(s.ancillaryBits);
        if (!fits) return false;
        t->wFields[kind] = uint16_t(count);
        int total = 0;
        for (int i = 0; i < count; ++i) total += t->chWidths[kind][i];
        t->wTotalBits[kind] = uint16_t(total);
    }
    return true;
}

int BitUnpack(const uint8_t* bits, uint16_t* raw, uint16_t length, uint16_t* byte, uint8_t* bit,
              const TwBitTable* table) {
    const int type = int(tw_read_field(bits, length, byte, bit, 4));
    raw[0] = uint16_t(type);
    const int kind = tw_frame_kind(type);
    // A lost frame uses up just the 4 type bits, and raw holds nothing but the type.
    if (kind < 0) return type;
    // Starts at 1 because entry 0 of the list is the type field, already read above.
    for (int i = 1; i < table->wFields[kind]; ++i)
        raw[i] = uint16_t(tw_read_field(bits, length, byte, bit, table->chWidths[kind][i]));
    return type;
}

// The type must not be the lost marker, since its kind of -1 would index the geometry; VoxUnPackAC
// returns before that can happen.
void UnpackTW(TwFrameParams* p, const uint16_t* raw, int type, const TwDecoderState& s) {
    const TwModeTable& m = *s.mode;
    const int C = s.channels;
    const int kind = tw_frame_kind(type);
    p->kind = kind;
    // All short types are recorded as 2, while long and medium frames keep the type as read.
    p->frameType = kind == TW_SHORT ? 2 : type;
    p->cutoff = 0;
    int at = 1;
    if (kind != TW_SHORT) p->cutoff = raw[at++];
    const TwVectorGeometry& g = s.geometry[kind];
    for (int i = 0; i < g.vectors; ++i) {
        p->vqFirst[i] = raw[at++];
        p->vqSecond[i] = raw[at++];
    }
    auto lsp = [&] {
        for (int c = 0; c < C; ++c)
            for (int f = 0; f < 2 + m.chLspSecondFields; ++f) p->lsp[c][f] = raw[at++];
    };
    if (kind == TW_LONG) {
        for (int i = 0; i < C * m.chEnvFieldsLong; ++i) p->envelope[i] = raw[at++];
        for (int c = 0; c < C; ++c) p->envelopeFlag[c] = raw[at++];
        for (int c = 0; c < C; ++c) p->gain[c] = raw[at++];
        lsp();
        for (int i = 0; i < s.pitch.vectors; ++i) {
            p->pitchFirst[i] = raw[at++];
            p->pitchSecond[i] = raw[at++];
        }
        for (int c = 0; c < C; ++c) {
            p->pitchLag[c] = raw[at++];
            p->pitchGain[c] = raw[at++];
        }
    } else {
        const int B = s.blocks(kind);
        // These counts must equal the mode's field counts used for the list, or every later value
        // lands in the wrong place.
        const int fields = s.envFields[kind];
        for (int i = 0; i < C * B * fields; ++i) p->envelope[i] = raw[at++];
        for (int i = 0; i < C * B; ++i) p->envelopeFlag[i] = raw[at++];
        // Each channel has its gain followed by B sub-gains, so channel c starts at c * (B + 1):
        // with 8 blocks, channel 1 starts at entry 9.
        for (int i = 0; i < C * (B + 1); ++i) p->gain[i] = raw[at++];
        lsp();
    }
}

void VoxUnPackAC(TwFrameParams* p, const uint8_t* bits, uint16_t* byte, uint8_t* bit, uint16_t length,
                 TwDecoderState* s) {
    uint16_t raw[kTarsoundMaxFields];
    const int type = BitUnpack(bits, raw, length, byte, bit, &s->bitTable);
    if (type == TW_LOST_TYPE) {
        // Counting stops far beyond the point where concealment has fallen silent.
        if (s->lostCount < 1000) ++s->lostCount;
        return;
    }
    UnpackTW(p, raw, type, *s);
    s->lostCount = 0;
}

}  // namespace tvx::audiodecode
