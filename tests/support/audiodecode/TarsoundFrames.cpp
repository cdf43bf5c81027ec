// Test-only Tarsound frame layouts, packer and parameter-level encoder.
#include "support/audiodecode/TarsoundFrames.h"

#include <stdexcept>

namespace tvxtest {

namespace {

// Derives each codec's frame layout from a small table of mode parameters, then builds, randomises
// and packs frames that fit it. ts_layout splits the bit budget among the vectors and records
// which vector element lands on each spectral position. ts_frame sizes the field arrays from that
// layout, and ts_fields turns a frame into the ordered list of values and widths that ts_pack
// writes. ts_place uses the position map backwards, to choose indices that put an impulse at a
// given coefficient.
struct ModeParams {
    int rateClass, N;
    double rate, bitRate;
    int lspFirst, lspSecond;
    int envFields[3], envBits[3], bands[3];  // long, medium, short
    int lag, pitchBits, pitchLength, pitchGain;
};

ModeParams mode_of(int rateClass) {
    if (rateClass == 8) return {8, 512, 8000, 8000, 5, 3, {3, 2, 1}, {6, 5, 5}, {30, 20, 10}, 8, 28, 20, 6};
    if (rateClass == 11) return {11, 512, 11025, 10000, 6, 4, {3, 2, 1}, {6, 5, 5}, {30, 20, 10}, 9, 36, 30, 7};
    return {22, 1024, 22050, 24000, 6, 4, {4, 2, 1}, {6, 6, 6}, {32, 20, 10}, 9, 56, 36, 7};
}

// Even split, earlier bins larger.
std::vector<int> split(int total, int bins) {
    // Each bin takes the rounded-up share of what is left, so sizes differ by at most one and add
    // up to the total: 422 over 31 bins gives 19 of 14, then 12 of 13.
    std::vector<int> out;
    for (int i = 0; i < bins; ++i) {
        int share = total / (bins - i);
        if (share * (bins - i) < total) ++share;
        out.push_back(share);
        total -= share;
    }
    return out;
}

}  // namespace

std::string ts_name(TsCodec c) {
    switch (c) {
    case TsCodec::AC08: return "AC08";
    case TsCodec::AC10: return "AC10";
    case TsCodec::AC24: return "AC24";
    case TsCodec::ACS20: return "ACS20";
    case TsCodec::ACS48: return "ACS48";
    }
    return "?";
}

// Types 2 and 9 to 14 fall through to short.
int ts_kind(int type) {
    if (type == 15) return -1;
    if (type == 4 || type == 7 || type == 8) return kTsMedium;
    if (type == 0 || type == 1 || type == 3 || type == 5 || type == 6) return kTsLong;
    return kTsShort;
}

TsLayout ts_layout(TsCodec codec) {
    TsLayout l{};
    l.codec = codec;
    l.rateClass = codec == TsCodec::AC08 ? 8 : (codec == TsCodec::AC10 || codec == TsCodec::ACS20) ? 11 : 22;
    l.channels = (codec == TsCodec::ACS20 || codec == TsCodec::ACS48) ? 2 : 1;
    const ModeParams m = mode_of(l.rateClass);
    l.N = m.N;
    l.S = 8;
    l.M = 2;
    const int C = l.channels;
    // Truncation drops the fraction of a bit: AC10 gets 512 * 10000 / 11025 = 464.4, hence 464.
    // The small addend protects a whole result that rounding leaves just below its integer.
    l.budget = int(double(l.N) * C * m.bitRate / m.rate + 0.001);
    l.ancillary = codec == TsCodec::AC24 ? 2 : codec == TsCodec::ACS48 ? 3 : 0;
    l.lspFirstBits = m.lspFirst;
    l.lspSecondBits = m.lspSecond;
    l.lagBits = m.lag;
    l.pitchGainBits = m.pitchGain;
    l.pitchLength = m.pitchLength;
    for (int k = 0; k < 3; ++k) {
        l.envFields[k] = m.envFields[k];
        l.envBits[k] = m.envBits[k];
        l.bands[k] = m.bands[k];
    }
    const int lsp = 1 + m.lspFirst + 3 * m.lspSecond;
    const int gain = 8, sub = 5;
    // What the side information leaves for the shape vectors. The final 6 is the 4-bit type plus
    // the 2-bit cutoff, which short frames lack. These terms must match the widths in ts_fields,
    // or a frame no longer fills its budget. AC08 long: 512 - 84 - 6 = 422.
    const int vq[3] = {
        l.budget - C * (gain + lsp + m.envFields[0] * m.envBits[0] + 1 + m.lag + m.pitchBits + m.pitchGain) - 6,
        l.budget - C * 2 * (m.envFields[1] * m.envBits[1] + 1 + sub) - C * (gain + lsp) - 6,
        l.budget - C * 8 * (m.envFields[2] * m.envBits[2] + 1 + sub) - C * (gain + lsp) - 4,
    };
    for (int k = 0; k < 3; ++k) {
        // Rounding up caps a vector at 14 bits, so each of its two indices has at most 7.
        const int n = (vq[k] + 13) / 14;
        l.vectorBits[k] = split(vq[k], n);
        l.vectorLength[k] = split(l.N * C, n);
    }
    const int np = (C * m.pitchBits + 13) / 14;
    l.pitchBits = split(C * m.pitchBits, np);
    l.pitchVectorLength = split(C * m.pitchLength, np);

    // Interleave: position of element e of vector k, inverted into position -> (k, e).
    for (int kind = 0; kind < 3; ++kind) {
        const int n = int(l.vectorLength[kind].size());
        const int s0 = l.vectorLength[kind][0];
        l.where[kind].assign(size_t(l.N * C), {-1, -1});
        for (int k = 0; k < n; ++k)
            for (int e = 0; e < l.vectorLength[kind][size_t(k)]; ++e) {
                int col = k;
                // Row e of the interleave holds element e of each vector, and a rotation within
                // the row still gives each vector its own column. The last row stays unrotated
                // because it may be partial. ACS20 long has 52 vectors, of which only the first 36
                // have a 20th element; unrotated, they fill positions 988 to 1023 exactly. Element
                // 3 of vector 50 goes to column 53 % 52 = 1, position 157.
                if (n % 2 == 0 && e < s0 - 1) {
                    if (kind == kTsLong && C == 2) col = (e + k) % n;
                    if (kind != kTsLong) col = (e * e + k) % n;
                }
                l.where[kind][size_t(n * e + col)] = {k, e};
            }
    }
    l.pitchWhere.assign(size_t(C * m.pitchLength), {-1, -1});
    for (int k = 0; k < np; ++k)
        for (int e = 0; e < l.pitchVectorLength[size_t(k)]; ++e) {
            // No exception for a last row is needed here: in all the modes the pitch elements
            // divide evenly, such as 60 over 6 vectors for ACS20.
            const int col = (C == 2 && np % 2 == 0) ? (e * e + k) % np : k;
            l.pitchWhere[size_t(np * e + col)] = {k, e};
        }
    return l;
}

TsFrame ts_frame(const TsLayout& l, int type) {
    TsFrame f;
    f.type = type;
    const int kind = ts_kind(type);
    if (kind < 0) return f;
    const int C = l.channels, B = l.blocks(kind);
    f.vqFirst.assign(l.vectorBits[kind].size(), 0);
    f.vqSecond.assign(l.vectorBits[kind].size(), 0);
    f.envelope.assign(size_t(C * B * l.envFields[kind]), 0);
    f.envelopeFlag.assign(size_t(C * B), 0);
    // Medium and short frames carry one overall gain per channel followed by one gain per block.
    f.gain.assign(size_t(kind == kTsLong ? C : C * (B + 1)), 0);
    f.lsp.assign(size_t(C), {0, 0, 0, 0, 0});
    if (kind == kTsLong) {
        f.pitchFirst.assign(l.pitchBits.size(), 0);
        f.pitchSecond.assign(l.pitchBits.size(), 0);
        f.pitchLag.assign(size_t(C), 0);
        f.pitchGain.assign(size_t(C), 0);
    }
    return f;
}

std::vector<std::pair<uint32_t, int>> ts_fields(const TsLayout& l, const TsFrame& f) {
    std::vector<std::pair<uint32_t, int>> out;
    out.emplace_back(uint32_t(f.type), 4);
    const int kind = ts_kind(f.type);
    if (kind < 0) return out;
    const int C = l.channels, B = l.blocks(kind);
    if (kind != kTsShort) out.emplace_back(f.cutoff, 2);
    for (size_t i = 0; i < l.vectorBits[kind].size(); ++i) {
        const int b = l.vectorBits[kind][i];
        // The first index takes the odd bit: 13 bits split into 7 and 6.
        out.emplace_back(f.vqFirst[i], (b + 1) / 2);
        out.emplace_back(f.vqSecond[i], b / 2);
    }
    for (uint32_t e : f.envelope) out.emplace_back(e, l.envBits[kind]);
    for (uint32_t e : f.envelopeFlag) out.emplace_back(e, 1);
    if (kind == kTsLong) {
        for (int c = 0; c < C; ++c) out.emplace_back(f.gain[size_t(c)], 8);
    } else {
        for (int c = 0; c < C; ++c)
            for (int b = 0; b <= B; ++b) out.emplace_back(f.gain[size_t(c * (B + 1) + b)], b == 0 ? 8 : 5);
    }
    for (int c = 0; c < C; ++c) {
        const auto& q = f.lsp[size_t(c)];
        out.emplace_back(q[0], 1);
        out.emplace_back(q[1], l.lspFirstBits);
        for (int i = 2; i < 5; ++i) out.emplace_back(q[size_t(i)], l.lspSecondBits);
    }
    if (kind == kTsLong) {
        for (size_t i = 0; i < l.pitchBits.size(); ++i) {
            out.emplace_back(f.pitchFirst[i], (l.pitchBits[i] + 1) / 2);
            out.emplace_back(f.pitchSecond[i], l.pitchBits[i] / 2);
        }
        for (int c = 0; c < C; ++c) {
            out.emplace_back(f.pitchLag[size_t(c)], l.lagBits);
            out.emplace_back(f.pitchGain[size_t(c)], l.pitchGainBits);
        }
    }
    if (l.ancillary > 0) out.emplace_back(f.ancillary, l.ancillary);
    return out;
}

TsFrame ts_random_frame(const TsLayout& l, int type, std::mt19937& rng) {
    TsFrame f = ts_frame(l, type);
    // Fill by walking the field list: every value random within its width.
    auto fields = ts_fields(l, f);
    // Entry 0 is the type, which is already set. Widths are then taken by position, so the
    // assignments below must follow the order of ts_fields, or a value is drawn with another
    // field's width.
    size_t at = 1;
    auto next = [&]() {
        const int w = fields[at++].second;
        return w == 0 ? 0u : uint32_t(rng()) & ((1u << w) - 1u);
    };
    const int kind = ts_kind(type);
    if (kind < 0) return f;
    if (kind != kTsShort) f.cutoff = next();
    for (size_t i = 0; i < f.vqFirst.size(); ++i) {
        f.vqFirst[i] = next();
        f.vqSecond[i] = next();
    }
    for (auto& e : f.envelope) e = next();
    for (auto& e : f.envelopeFlag) e = next();
    for (auto& g : f.gain) g = next();
    for (auto& q : f.lsp)
        for (auto& v : q) v = next();
    for (size_t i = 0; i < f.pitchFirst.size(); ++i) {
        f.pitchFirst[i] = next();
        f.pitchSecond[i] = next();
    }
    for (size_t c = 0; c < f.pitchLag.size(); ++c) {
        f.pitchLag[c] = next();
        f.pitchGain[c] = next();
    }
    if (l.ancillary > 0) f.ancillary = next();
    return f;
}

void ts_pack(RingBitWriter& w, const TsLayout& l, const TsFrame& f) {
    for (const auto& [value, width] : ts_fields(l, f)) w.put(value, unsigned(width));
}

Bytes ts_pack_frames(const TsLayout& l, const std::vector<TsFrame>& frames) {
    size_t bits = 0;
    for (const TsFrame& f : frames)
        for (const auto& field : ts_fields(l, f)) bits += size_t(field.second);
    // Frames follow one another without byte alignment, so bits are summed before rounding up. Two
    // AC24 frames take 2 * 1116 = 2232 bits, or 279 bytes, and one more is added.
    RingBitWriter w((bits + 7) / 8 + 1);
    for (const TsFrame& f : frames) ts_pack(w, l, f);
    return w.bytes();
}

void ts_place(const TsLayout& l, TsFrame& f, int kind, int position, int halves) {
    // Channel-major index (block, coefficient) to the running position j * K + block.
    const int K = l.channels * l.blocks(kind), L = l.block_length(kind);
    // For ACS20 long, position 590 is coefficient 78 of channel 1, which gives 78 * 2 + 1 = 157:
    // vector 50, element 3, and so row 4.
    const int a = (position % L) * K + position / L;
    const auto [k, e] = l.where[kind].at(size_t(a));
    const int b = l.vectorBits[kind][size_t(k)];
    const uint32_t row = uint32_t(e + 1);
    // The row must fit the narrower second index even when only the first is used. A negative
    // impulse also needs a 7-bit first index, since its sign is bit 6.
    if (int(row) >= (1 << (b / 2)) || (halves < 0 && (b + 1) / 2 < 7))
        throw std::invalid_argument("ts_place: the vector's indices cannot address the element");
    // Clearing both indices discards any earlier placement in this vector, so two coefficients
    // that share a vector cannot both be set.
    f.vqFirst[size_t(k)] = 0;
    f.vqSecond[size_t(k)] = 0;
    if (halves == 1 || halves == 2) f.vqFirst[size_t(k)] = row;
    if (halves == 2) f.vqSecond[size_t(k)] = row;
    if (halves == -1) f.vqFirst[size_t(k)] = row | 64u;
}

}  // namespace tvxtest
