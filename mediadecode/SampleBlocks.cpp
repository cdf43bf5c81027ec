// The block decoders of the sample block codec. Every block is read only within the bytes its
// enclosing block holds: a field or byte past them reads as 0, and a malformed block whose length
// is valid decodes as silence for its data length, so the stream goes on with the next block.
#include "mediadecode/SampleBlocks.h"

#include "mediadecode/Limits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kDelta = 0x2000;
constexpr uint32_t kWavelet = 0x4000;
constexpr uint32_t kDct = 0x8000;
constexpr uint32_t kPlanes = 0x1000;

constexpr uint32_t kArithmetic = 0x200;
constexpr uint32_t kEmpty = 0x400;
constexpr uint32_t kStored = 0x100;

// 256 byte characters and the end symbol.
constexpr unsigned short kByteAlphabet = 257;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

using tvx::mediadecode::at;
using tvx::mediadecode::at32;

int32_t clamp16(int64_t v) { return int32_t(std::clamp<int64_t>(v, -32768, 32767)); }
int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int silence(short* out, uint32_t samples) {
    std::fill_n(out, samples, short(0));
    return 0;
}

}  // namespace

uint32_t getcomplen(const uint8_t* block) { return le32(block); }
uint32_t getdatalen(const uint8_t* block) { return le32(block + 4); }
uint32_t getcompmeth(const uint8_t* block) { return le32(block + 8); }

uint32_t rleunpack(const uint8_t* packed, uint32_t length, short* values, uint32_t count) {
    uint32_t pos = 0, done = 0;
    while (done < count && pos < length) {
        const uint8_t control = packed[pos++];
        const uint32_t run = std::min<uint32_t>((control & 0x7F) + 1u, count - done);
        const uint32_t width = control < 0x80 ? 1 : 2;
        // A value whose bytes the block does not hold ends the unpacking.
        const uint32_t whole = std::min(run, (length - pos) / width);
        for (uint32_t i = 0; i < whole; ++i, pos += width)
            values[done++] = width == 1 ? short(int(packed[pos]) - 128)
                                        : short(int16_t(uint16_t(packed[pos] | packed[pos + 1] << 8)));
        if (whole < run) break;
    }
    std::fill(values + done, values + count, short(0));
    return pos;
}

SampleBlockDecoder::SampleBlockDecoder() = default;
SampleBlockDecoder::~SampleBlockDecoder() = default;

void SampleBlockDecoder::reserve_bytes(std::vector<uint8_t>& buffer, size_t size) {
    if (buffer.size() < size) buffer.resize(size);
}

uint32_t SampleBlockDecoder::decompress(const uint8_t* block, uint32_t length, uint8_t* out, uint32_t capacity,
                                        unsigned& complen, unsigned& datalen, uint32_t fill) {
    complen = 0;
    datalen = 0;
    uint32_t delivered = 0;
    uint32_t taken = length;
    if (length >= gethlen()) {
        complen = getcomplen(block);
        datalen = getdatalen(block);
        const uint32_t method = getcompmeth(block);
        // A length below the header still steps over the header, so that the byte blocks that
        // follow are found at all; one past the enclosing block is cut to it.
        taken = std::clamp(complen, gethlen(), length);
        const uint8_t* payload = block + gethlen();
        const uint32_t available = taken - gethlen();
        const uint32_t wanted = std::min(datalen, capacity);
        if (method & kArithmetic) {
            code_.Decode(reinterpret_cast<const char*>(payload), int32_t(available), reinterpret_cast<char*>(out),
                         int32_t(wanted), kByteAlphabet);
            delivered = uint32_t(code_.Written());
        } else if (method & kEmpty) {
        } else if (method & kStored) {
            delivered = std::min(wanted, available);
            if (delivered != 0) std::memcpy(out, payload, delivered);
        }
    }
    if (delivered < std::min(fill, capacity)) std::fill(out + delivered, out + std::min(fill, capacity), uint8_t(0));
    delivered_ = delivered;
    return taken;
}

int SampleBlockDecoder::decompress(const uint8_t* block, uint32_t length, short* out, unsigned& complen,
                                   unsigned& datalen) {
    complen = getcomplen(block);
    datalen = getdatalen(block);
    return decode(block, length, out, datalen, 0);
}

int SampleBlockDecoder::decode(const uint8_t* block, uint32_t length, short* out, uint32_t samples, int depth) {
    const uint32_t method = getcompmeth(block);
    const uint8_t* payload = block + gethlen();
    const uint32_t available = length - gethlen();
    unsigned complen = 0, datalen = 0;
    if (method & kDelta) return delta(payload, available, out, samples, depth);
    if (method & kWavelet) return wvl1decompress(block, length, out, complen, datalen);
    if (method & kDct) {
        dct_.dct1decompress(block, length, out, complen, datalen, *this);
        return 0;  // a silent DCT block is not an error of the stream
    }
    if (method & kPlanes) return planes(payload, available, out, samples);
    return plain(payload, available, out, samples);
}

int SampleBlockDecoder::delta(const uint8_t* payload, uint32_t length, short* out, uint32_t samples, int depth) {
    if (depth >= tvx::mediadecode::kMaxDeltaNesting || length < gethlen()) return silence(out, samples);
    const uint32_t nested = getcomplen(payload);
    if (nested < gethlen() || nested > length || getdatalen(payload) != samples) return silence(out, samples);
    const int r = decode(payload, nested, out, samples, depth + 1);
    if (r < 0) return r;
    // The running sum wraps at 16 bits, as the encoder's differences did.
    uint16_t sum = 0;
    for (uint32_t i = 0; i < samples; ++i) {
        sum = uint16_t(sum + uint16_t(out[i]));
        out[i] = short(int16_t(sum));
    }
    return 0;
}

int SampleBlockDecoder::planes(const uint8_t* payload, uint32_t length, short* out, uint32_t samples) {
    reserve_bytes(bytes_a_, samples);
    reserve_bytes(bytes_b_, samples);
    unsigned high_complen = 0, high_length = 0, low_complen = 0, low_length = 0;
    const uint32_t taken = decompress(payload, length, bytes_a_.data(), samples, high_complen, high_length);
    decompress(payload + taken, length - taken, bytes_b_.data(), samples, low_complen, low_length);
    if (high_length != samples || low_length != samples) {
        std::fputs("DECOMP len mismatch\n", stdout);
        std::fflush(stdout);
    }
    for (uint32_t i = 0; i < samples; ++i) out[i] = short(int16_t(uint16_t(bytes_a_[i] << 8 | bytes_b_[i])));
    return 0;
}

int SampleBlockDecoder::plain(const uint8_t* payload, uint32_t length, short* out, uint32_t samples) {
    reserve_bytes(bytes_a_, size_t(2) * samples);
    unsigned complen = 0, datalen = 0;
    decompress(payload, length, bytes_a_.data(), 2 * samples, complen, datalen);
    for (uint32_t i = 0; i < samples; ++i)
        out[i] = short(int16_t(uint16_t(bytes_a_[2 * i] | bytes_a_[2 * i + 1] << 8)));
    return 0;
}

int SampleBlockDecoder::wvl1decompress(const uint8_t* block, uint32_t length, short* out, unsigned& complen,
                                       unsigned& datalen) {
    complen = getcomplen(block);
    datalen = getdatalen(block);
    const uint32_t samples = datalen;
    const uint8_t* payload = block + gethlen();
    const uint32_t available = length - gethlen();
    const bool table = at(payload, available, 1) != 0;
    const int bands = int8_t(at(payload, available, 2));
    const uint32_t n = at32(payload, available, 3);
    const int segments = int8_t(at(payload, available, 7));
    // The bands must split N exactly: every level halves the approximation.
    if (bands < 1 || bands > 31 || n > tvx::mediadecode::kMaxBlockSamples || n % (uint32_t(1) << (bands - 1)) != 0)
        return silence(out, samples);
    // Only the first `samples` outputs are kept, and each depends on the first half of the level
    // below it: so only a prefix of every band is decoded and transformed, and a forged N costs
    // nothing beyond the samples the block holds.
    uint32_t need[32];
    need[0] = std::min(samples, n);
    for (int m = 1; m < bands; ++m) need[m] = std::min(n >> m, need[m - 1] / 2 + need[m - 1] % 2);
    auto band_size = [&](int i) { return i < bands - 1 ? n >> (i + 1) : n >> (bands - 1); };
    auto band_need = [&](int i) { return i < bands - 1 ? need[i + 1] : need[bands - 1]; };
    uint32_t band_start[32];
    uint32_t total = 0;
    for (int i = 0; i < bands; ++i) {
        band_start[i] = total;
        total += band_need(i);
    }

    const uint32_t table_bytes = table && segments > 0 ? uint32_t(bands * segments) : 0;
    uint32_t pos = std::min(8 + table_bytes, available);
    if (bands_.size() < total) bands_.resize(total);
    if (work_.size() < size_t(need[0]) + 1) work_.resize(size_t(need[0]) + 1);
    reserve_bytes(bytes_a_, size_t(2) * need[0]);
    for (int i = 0; i < bands; ++i) {
        const uint32_t size = band_need(i);
        unsigned c = 0, d = 0;
        pos += decompress(payload + pos, available - pos, bytes_a_.data(), 2 * size, c, d);
        int32_t* coefficient = bands_.data() + band_start[i];
        for (uint32_t j = 0; j < size; ++j)
            coefficient[j] = int16_t(uint16_t((bytes_a_[2 * j] | bytes_a_[2 * j + 1] << 8) - 128));
    }

    for (int s = 0; s < (table ? segments : 0); ++s) {
        for (int i = 0; i < bands; ++i) {
            const int8_t byte = int8_t(at(payload, available, 8 + uint32_t(s * bands + i)));
            const int e = (byte < 0 ? 0 : byte) & 31;
            // Segments split the whole band; only the decoded prefix is scaled.
            const uint64_t size = band_size(i);
            int32_t* coefficient = bands_.data() + band_start[i];
            const uint32_t from = uint32_t(uint64_t(s) * size / uint32_t(segments));
            const uint32_t to = std::min(uint32_t(uint64_t(s + 1) * size / uint32_t(segments)), band_need(i));
            // Exponents up to 31 overflow 32 bits: the product is taken whole and clamped.
            for (uint32_t j = from; j < to; ++j) coefficient[j] = clamp32(int64_t(coefficient[j]) * (int64_t(1) << e));
        }
    }

    // From the coarsest level to the finest, in place: x[2k] and x[2k + 1] land at or above k, and
    // k runs downward, so every approximation value is read before it is overwritten.
    int32_t* x = work_.data();
    std::copy_n(bands_.data() + band_start[bands - 1], need[bands - 1], x);
    for (int m = bands - 1; m >= 1; --m) {
        const int32_t* detail = bands_.data() + band_start[m - 1];
        for (uint32_t k = need[m]; k-- > 0;) {
            const int64_t a = x[k];
            const int64_t d = detail[k];
            x[2 * k] = clamp16(a + ((d + (d & 1)) >> 1));
            x[2 * k + 1] = clamp16(a + (((d & 1) - d) >> 1));
        }
    }
    const uint32_t produced = need[0];
    for (uint32_t i = 0; i < produced; ++i) out[i] = short(clamp16(x[i]));
    std::fill(out + produced, out + samples, short(0));
    return 0;
}
