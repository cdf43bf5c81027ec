// Test-only sample block stream writer.
#include "support/mediadecode/SampleBlockWriter.h"

#include "support/mediadecode/ArithmeticEncoder.h"

#include <algorithm>
#include <cmath>

namespace tvxtest {

namespace {

// Least significant byte first, whatever the byte order of the host.
void put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void append(Bytes& out, std::span<const uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }

// Negative bytes count as 0 and others keep their low five bits: -3 gives 0, 33 gives 1.
int exponent(int8_t byte) { return (byte < 0 ? 0 : byte) & 31; }

}  // namespace

Bytes block_header(uint32_t complen, uint32_t datalen, uint32_t method) {
    Bytes out;
    put32(out, complen);
    put32(out, datalen);
    put32(out, method);
    return out;
}

// An overridden complen changes only the header word; the payload is still appended whole.
Bytes sample_block(uint32_t method, uint32_t datalen, std::span<const uint8_t> payload,
                   std::optional<uint32_t> complen) {
    Bytes out = block_header(complen.value_or(uint32_t(12 + payload.size())), datalen, method);
    append(out, payload);
    return out;
}

Bytes end_block() { return block_header(12, 0, kBlockPlanes); }

Bytes byte_block(ByteKind kind, std::span<const uint8_t> data, std::optional<uint32_t> datalen,
                 std::optional<uint32_t> complen) {
    Bytes payload;
    uint32_t method = 0;
    switch (kind) {
    case ByteKind::Stored:
        method = kBytesStored;
        payload.assign(data.begin(), data.end());
        break;
    // No payload is written, yet the header still gives data.size() as the data length unless it
    // is overridden.
    case ByteKind::Empty: method = kBytesEmpty; break;
    case ByteKind::Unflagged: break;
    case ByteKind::Arithmetic: {
        method = kBytesArithmetic;
        std::vector<int32_t> characters;
        // Reads the byte as signed and moves it to 0..255: 0x00 becomes 128, 0xFF becomes 127 and
        // 0x80 becomes 0.
        for (uint8_t b : data) characters.push_back((b + 128) & 0xFF);
        payload = arith_encode(CodeVariant::Adaptive8, 257, characters);
        break;
    }
    }
    Bytes out = block_header(complen.value_or(uint32_t(12 + payload.size())), datalen.value_or(uint32_t(data.size())),
                             method);
    append(out, payload);
    return out;
}

// Splits each sample's 16-bit pattern, so -2 (0xFFFE) puts 0xFF in the high plane and 0xFE in the
// low one. Each plane becomes a complete byte block with its own header.
Bytes planes_block(std::span<const int16_t> samples, ByteKind kind) {
    Bytes high, low;
    for (int16_t s : samples) {
        high.push_back(uint8_t(uint16_t(s) >> 8));
        low.push_back(uint8_t(uint16_t(s) & 0xFF));
    }
    return planes_block_raw(uint32_t(samples.size()), byte_block(kind, high), byte_block(kind, low));
}

Bytes planes_block_raw(uint32_t samples, std::span<const uint8_t> high_block, std::span<const uint8_t> low_block) {
    Bytes payload(high_block.begin(), high_block.end());
    append(payload, low_block);
    return sample_block(kBlockPlanes, samples, payload);
}

Samples differences(std::span<const int16_t> samples) {
    Samples d;
    uint16_t previous = 0;
    for (int16_t s : samples) {
        // The unsigned subtraction wraps modulo 65536: going from 32767 to -32768 stores 1. With
        // previous starting at 0, the first sample is stored as it is.
        d.push_back(int16_t(uint16_t(uint16_t(s) - previous)));
        previous = uint16_t(s);
    }
    return d;
}

// The nested block is carried with its own header, so the default compressed length covers both
// headers.
Bytes delta_block(std::span<const uint8_t> nested, uint32_t samples, std::optional<uint32_t> complen) {
    return sample_block(kBlockDelta, samples, nested, complen);
}

Bytes plain_block(std::span<const uint8_t> byte_block, uint32_t samples) { return sample_block(0, samples, byte_block); }

WaveletBands s_transform(std::span<const int16_t> samples, int bands) {
    const uint32_t unit = uint32_t(1) << (bands - 1);
    WaveletBands w;
    // Rounds up to a multiple of unit so that every level halves an even length: 5 samples in 3
    // bands give unit 4 and n = 8.
    w.n = uint32_t((samples.size() + unit - 1) / unit * unit);
    std::vector<int32_t> a(samples.begin(), samples.end());
    a.resize(w.n, 0);
    // Each level: detail x0 - x1, approximation floor((x0 + x1) / 2) = x1 + floor(detail / 2).
    for (int level = 0; level < bands - 1; ++level) {
        std::vector<int32_t> next(a.size() / 2), detail(a.size() / 2);
        for (size_t k = 0; k < next.size(); ++k) {
            const int32_t d = a[2 * k] - a[2 * k + 1];
            detail[k] = d;
            // The floor matters for negative odd details, where integer division would round
            // towards zero. For 3 and 6, d is -3 and its floored half is -2, giving 4, which
            // equals floor(9 / 2).
            next[k] = a[2 * k + 1] + int32_t(std::floor(d / 2.0));
        }
        w.bands.push_back(detail);
        // The approximation feeds the next level, so detail bands shrink from n / 2 to n / 4 and
        // so on. With bands = 1 the loop is skipped and the padded samples are the only band.
        a = next;
    }
    w.bands.push_back(a);
    return w;
}

Bytes band_words(std::span<const int32_t> coefficients) {
    Bytes out;
    for (int32_t c : coefficients) {
        // Keeps the low 16 bits of the sum: 0 becomes the bytes 80 00, -1 becomes 7F 00 and -129
        // becomes FF FF.
        const uint16_t word = uint16_t(c + 128);
        out.push_back(uint8_t(word));
        out.push_back(uint8_t(word >> 8));
    }
    return out;
}

Bytes wavelet_block(const WaveletBands& w, uint32_t samples, ByteKind kind, const std::optional<ShiftTable>& table) {
    const int bands = int(w.bands.size());
    // Works on a copy, since the shifts below overwrite coefficients and the caller's bands must
    // stay as they were.
    std::vector<std::vector<int32_t>> coded = w.bands;
    WaveletHead head;
    head.bands = int8_t(bands);
    head.n = w.n;
    Bytes table_bytes;
    if (table) {
        head.table = 1;
        head.segments = table->segments;
        for (int s = 0; s < table->segments; ++s) {
            for (int i = 0; i < bands; ++i) {
                // The table runs segment by segment and must hold segments * bands entries. The
                // raw byte goes into the stream, while the division uses its exponent() form.
                const int8_t e = table->bytes[size_t(s * bands + i)];
                table_bytes.push_back(uint8_t(e));
                auto& band = coded[size_t(i)];
                // Each segment ends where the next begins, so uneven lengths leave no gap or
                // overlap: 10 coefficients in 3 segments split as 0-3, 3-6 and 6-10, end excluded.
                const size_t from = size_t(s) * band.size() / size_t(table->segments);
                const size_t to = size_t(s + 1) * band.size() / size_t(table->segments);
                // Flooring matches an arithmetic right shift for negative values too: -5 with
                // exponent 1 gives -3, not -2.
                for (size_t j = from; j < to; ++j) band[j] = int32_t(std::floor(band[j] / std::ldexp(1.0, exponent(e))));
            }
        }
    }
    Bytes blocks;
    for (const auto& band : coded) append(blocks, byte_block(kind, band_words(band)));
    return wavelet_block_raw(samples, head, table_bytes, blocks);
}

Bytes wavelet_block_raw(uint32_t samples, const WaveletHead& head, std::span<const uint8_t> table_bytes,
                        std::span<const uint8_t> band_blocks) {
    // The head takes 8 bytes: a zero, the table flag, the band count, n as four bytes and the
    // segment count. Nothing is checked against the table or blocks that follow.
    Bytes payload = {0, head.table, uint8_t(head.bands)};
    put32(payload, head.n);
    payload.push_back(uint8_t(head.segments));
    append(payload, table_bytes);
    append(payload, band_blocks);
    return sample_block(kBlockWavelet, samples, payload);
}

Bytes rle_pack(std::span<const int16_t> values) {
    Bytes out;
    auto small = [](int16_t v) { return v >= -128 && v <= 127; };
    size_t i = 0;
    while (i < values.size()) {
        const bool bytes = small(values[i]);
        size_t end = i;
        while (end < values.size() && end - i < 128 && small(values[end]) == bytes) ++end;
        // The low seven bits hold the run length minus 1 and the top bit marks 16-bit values. The
        // values 1, 2, 300 pack as 01 81 82, then 80 2C 01.
        out.push_back(uint8_t((end - i - 1) | (bytes ? 0 : 0x80)));
        for (size_t j = i; j < end; ++j) {
            if (bytes) {
                out.push_back(uint8_t(values[j] + 128));
            } else {
                out.push_back(uint8_t(uint16_t(values[j])));
                out.push_back(uint8_t(uint16_t(values[j]) >> 8));
            }
        }
        i = end;
    }
    return out;
}

Samples dct_coefficients(std::span<const int16_t> samples, const DctParams& p) {
    const size_t b = p.b;
    // Rounds up, so 300 samples with b = 256 make 2 groups; the second is filled up with zeros.
    const size_t groups = (samples.size() + b - 1) / b;
    const double w = p.window / 100.0;
    Samples packed(groups * b);
    std::vector<double> x(b);
    for (size_t g = 0; g < groups; ++g) {
        for (size_t n = 0; n < b; ++n) {
            const size_t i = g * b + n;
            const double s = std::sin(double(n) * M_PI / double(b));
            // The weight blends a flat window with a squared sine: window 0 leaves samples
            // unchanged, while window 100 weights the first sample of each group by 0.
            x[n] = (i < samples.size() ? samples[i] : 0) * ((1.0 - w) + w * s * s);
        }
        for (size_t k = 0; k < b; ++k) {
            double sum = 0;
            for (size_t n = 0; n < b; ++n) sum += x[n] * std::cos(double(2 * n + 1) * double(k) * M_PI / double(2 * b));
            const double coefficient = k == 0 ? sum / std::sqrt(2.0 * double(b)) : sum * std::sqrt(2.0 / double(b));
            // A non-empty shift list needs b entries, and only the low five bits of each count
            // here.
            const int shift = p.shifts.empty() ? 0 : p.shifts[k] & 31;
            const double q = std::round(coefficient / std::ldexp(1.0, shift));
            // Clamping comes before the cast, because converting an out-of-range double to an
            // integer is undefined. Equal frequencies of all groups lie side by side: with 2
            // groups, k = 1 fills entries 2 and 3.
            packed[k * groups + g] = int16_t(std::clamp(q, -32768.0, 32767.0));
        }
    }
    return packed;
}

Bytes dct_block_from(std::span<const int16_t> coefficients, uint32_t samples, const DctParams& p) {
    Bytes bytes;
    uint8_t previous = 0;
    for (uint32_t k = 0; k < p.b; ++k) {
        const uint8_t shift = p.shifts.empty() ? 0 : p.shifts[k];
        // Shifts are stored as differences modulo 256, so 3, 5, 4 becomes 3, 2, 255. They share
        // one byte block with the packed coefficients that follow.
        bytes.push_back(uint8_t(shift - previous));
        previous = shift;
    }
    append(bytes, rle_pack(coefficients));
    return dct_block_raw(samples, p.flags, p.b, p.window, byte_block(p.kind, bytes));
}

Bytes dct_block(std::span<const int16_t> samples, const DctParams& p) {
    return dct_block_from(dct_coefficients(samples, p), uint32_t(samples.size()), p);
}

Bytes dct_block_raw(uint32_t samples, uint8_t flags, uint32_t b, int8_t window, std::span<const uint8_t> byte_block) {
    // The fixed part takes 9 bytes: flags, three zeros, b as four bytes and the window; the byte
    // block follows directly.
    Bytes payload = {flags, 0, 0, 0};
    put32(payload, b);
    payload.push_back(uint8_t(window));
    append(payload, byte_block);
    return sample_block(kBlockDct, samples, payload);
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) append(out, p);
    return out;
}

}  // namespace tvxtest
