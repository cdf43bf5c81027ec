// Test-only encoders of the record payload formats.
#include "support/fileformat/Encoders.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

namespace tvxtest {

namespace {

constexpr uint32_t kWindow = 4096;        // LZ window size; positions are 12 bits
constexpr uint32_t kMaxDistance = 4095;   // a byte further back has been overwritten
constexpr uint32_t kMinMatch = 3;         // a 2-byte copy (17 bits) saves nothing over literals
constexpr uint32_t kMaxMatch = 17;        // 4-bit length field + 2
constexpr int kChainSteps = 128;          // enough for test data; the writer need not be optimal
constexpr int kHashBits = 14;

// Multiplicative hash of three bytes. Keeping the top 14 bits bounds the result below 16384, the
// size of the head table in lz_encode. The caller must have three readable bytes at p. Collisions
// do no harm, because lz_encode compares the real bytes before it uses a candidate.
uint32_t hash3(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    return (v * 2654435761u) >> (32 - kHashBits);
}

uint32_t load_word(std::span<const uint8_t> data, size_t at) {
    uint32_t w = 0;
    // Bytes past the end count as 0, so for five bytes 1 2 3 4 5 the word at offset 4 is
    // 0x00000005.
    for (size_t k = 0; k < 4; ++k)
        if (at + k < data.size()) w |= uint32_t(data[at + k]) << (8 * k);
    return w;
}

}  // namespace

LzItems& LzItems::bits(uint32_t value, int count) {
    assert(count >= 0 && count <= 32);
    for (int i = count - 1; i >= 0; --i) {
        // A zeroed byte is added only when the previous one is full, so the padding needs no
        // closing step. On an empty stream bits(5, 3) leaves the single byte 0xA0.
        if (bit_count_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1u) bytes_.back() |= uint8_t(0x80u >> (bit_count_ % 8));
        ++bit_count_;
    }
    return *this;
}

LzItems& LzItems::literals(std::span<const uint8_t> run) {
    assert(!run.empty() && run.size() <= 8);
    // The count is stored less one so that 1 to 8 fits in 3 bits; a full run of 8 starts with the
    // bits 1 111.
    bits(1, 1).bits(uint32_t(run.size() - 1), 3);
    for (uint8_t b : run) bits(b, 8);
    return *this;
}

LzItems& LzItems::copy(uint32_t position, uint32_t length) {
    // Out-of-range arguments wrap to their field widths: position 4096 is written as 0, and length
    // 18 is written as 0, the code for length 2.
    return bits(0, 1).bits(position & 0xFFF, 12).bits((length - 2) & 0xF, 4);
}

// The end item has no length field, so it takes 13 bits where a copy takes 17.
LzItems& LzItems::end() { return bits(0, 1).bits(0, 12); }

Bytes LzItems::bytes(std::optional<size_t> truncate_at) const {
    Bytes b = bytes_;
    // The smaller of the two sizes is used, so a cut beyond the end leaves the stream whole and
    // never adds bytes.
    if (truncate_at) b.resize(std::min(*truncate_at, b.size()));
    return b;
}

Bytes lz_encode(std::span<const uint8_t> data, LzMode mode, bool end) {
    LzItems out;
    std::vector<uint8_t> pending;
    auto flush = [&] {
        // literals asserts a non-empty run, and flush is also called when nothing is pending, for
        // example between two adjacent copies.
        if (!pending.empty()) out.literals(pending);
        pending.clear();
    };
    auto literal = [&](uint8_t b) {
        pending.push_back(b);
        if (pending.size() == 8) flush();
    };

    if (mode == LzMode::Literal) {
        for (uint8_t b : data) literal(b);
    } else {
        const size_t n = data.size();
        // head holds the newest position for each hash and prev links each position to the one
        // before it with the same hash; -1 ends a chain.
        std::vector<int64_t> head(size_t(1) << kHashBits, -1);
        std::array<int64_t, kWindow> prev;
        prev.fill(-1);
        auto insert = [&](size_t i) {
            // The last two positions have no three bytes to hash and cannot start a match of the
            // minimum length.
            if (i + 2 >= n) return;
            uint32_t h = hash3(&data[i]);
            // The old head must be saved in prev before it is replaced, or the chain to earlier
            // positions is lost.
            prev[i % kWindow] = head[h];
            head[h] = int64_t(i);
        };
        size_t i = 0;
        while (i < n) {
            size_t best_len = 0, best_q = 0;
            if (i + 2 < n) {
                int64_t q = head[hash3(&data[i])];
                // The distance limit also keeps the links valid: the slot of q in prev is reused
                // only by q + 4096, which has not been inserted while q is at most 4095 back.
                for (int steps = 0; q >= 0 && i - size_t(q) <= kMaxDistance && steps < kChainSteps; ++steps) {
                    // Output byte q sits at window position q + 1; position 0 would read as the end.
                    if ((size_t(q) + 1) % kWindow != 0) {
                        // A match may run on into the bytes it produces. For "aaaaaa" the first
                        // byte is a literal, then position 1 matches position 0 for 5 bytes and
                        // becomes copy(1, 5).
                        size_t len = 0;
                        while (len < kMaxMatch && i + len < n && data[size_t(q) + len] == data[i + len]) ++len;
                        // Chains run from newest to oldest, so the strict comparison keeps the
                        // nearest of equally long matches.
                        if (len > best_len) {
                            best_len = len;
                            best_q = size_t(q);
                            if (len == kMaxMatch) break;
                        }
                    }
                    q = prev[size_t(q) % kWindow];
                }
            }
            if (best_len >= kMinMatch) {
                // Pending literals come before the copy in the data, so they must be written
                // first.
                flush();
                out.copy(uint32_t((best_q + 1) % kWindow), uint32_t(best_len));
                // Positions inside the copied stretch are indexed too, so later matches can start
                // in the middle of it.
                for (size_t k = 0; k < best_len; ++k) insert(i + k);
                i += best_len;
            } else {
                literal(data[i]);
                insert(i);
                ++i;
            }
        }
    }
    // Up to 7 literals can still be waiting here, and they must precede the end item.
    flush();
    if (end) out.end();
    return out.bytes();
}

Rle32Items& Rle32Items::count(uint32_t decoded_bytes) {
    w_.u32(decoded_bytes);
    return *this;
}

Rle32Items& Rle32Items::literals(std::span<const uint32_t> words) {
    assert(!words.empty() && words.size() <= 16);
    w_.u8(uint8_t(words.size() - 1));
    for (uint32_t w : words) w_.u32(w);
    return *this;
}

Rle32Items& Rle32Items::repeat(uint32_t word, uint32_t times) {
    assert(times >= 2 && times <= 241);
    // 2 repeats give control byte 16 and 241 give 255, so the asserted range stays clear of the
    // literal codes 0 to 15 and fits in one byte.
    w_.u8(uint8_t(times + 14)).u32(word);
    return *this;
}

Rle32Items& Rle32Items::raw(std::span<const uint8_t> b) {
    w_.raw(b);
    return *this;
}

Bytes rle32_encode(std::span<const uint8_t> data, std::optional<uint32_t> count) {
    std::vector<uint32_t> words;
    for (size_t at = 0; at < data.size(); at += 4) words.push_back(load_word(data, at));
    Rle32Items out;
    // The count is in bytes before padding: a payload of 5 bytes stores 5 but is followed by two
    // words.
    out.count(count.value_or(uint32_t(data.size())));
    size_t i = 0;
    while (i < words.size()) {
        size_t run = 1;
        while (i + run < words.size() && run < 241 && words[i + run] == words[i]) ++run;
        if (run >= 2) {
            out.repeat(words[i], uint32_t(run));
            i += run;
            continue;
        }
        // Literals up to 16, stopping where a repeat starts.
        size_t lit = 1;
        // For the words A B B the literal run stops after A, because B equals its successor, and
        // the next turn writes B as a repeat of 2.
        while (i + lit < words.size() && lit < 16 &&
               !(i + lit + 1 < words.size() && words[i + lit] == words[i + lit + 1]))
            ++lit;
        out.literals(std::span<const uint32_t>(words).subspan(i, lit));
        i += lit;
    }
    return out.bytes();
}

uint8_t rle8_least_frequent(std::span<const uint8_t> data) {
    std::array<size_t, 256> freq{};
    for (uint8_t b : data) ++freq[b];
    // min_element returns the first minimum, which gives the smallest value on a tie and 0 for
    // empty data.
    return uint8_t(std::min_element(freq.begin(), freq.end()) - freq.begin());
}

Bytes rle8_encode(std::span<const uint8_t> data, std::optional<uint8_t> escape) {
    const uint8_t e = escape.value_or(rle8_least_frequent(data));
    ByteWriter w;
    w.u8(e);
    size_t i = 0;
    while (i < data.size()) {
        const uint8_t v = data[i];
        size_t run = 1;
        while (i + run < data.size() && run < 260 && data[i + run] == v) ++run;
        // The stored length is run - 5, so 6 becomes 1 and 260 becomes 255. A stored 0 is taken by
        // the escape byte itself, so shorter runs are written byte by byte; 261 equal bytes become
        // one run of 260 and one single byte.
        if (run >= 6) {
            w.u8(e).u8(uint8_t(run - 5)).u8(v);
        } else {
            for (size_t k = 0; k < run; ++k) {
                if (v == e)
                    w.u8(e).u8(0);
                else
                    w.u8(v);
            }
        }
        i += run;
    }
    return w.take();
}

Bytes compress(std::span<const uint8_t> payload, int method) {
    switch (method) {
    case 1: return lz_encode(payload);
    case 2: return rle32_encode(payload);
    case 3: {
        // The RLE8 output, with its leading escape byte, is the input of the LZ step, so decoding
        // has to undo LZ first.
        Bytes rle = rle8_encode(payload);
        return lz_encode(rle);
    }
    default: return Bytes(payload.begin(), payload.end());
    }
}

}  // namespace tvxtest
