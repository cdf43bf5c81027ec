// The payload decoders. They take their input one byte at a time with the source hunk's own
// Get, so the source's position and status move exactly as far as the decoded output needs;
// the hunk reader makes those single-byte takes cheap.
#include "fileformat/io/Compressor.h"

#include "fileformat/records/HunkFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
constexpr uint32_t kWindowMask = tvx::limits::kLzWindow - 1;
static_assert((tvx::limits::kLzWindow & kWindowMask) == 0, "the window wraps by masking");
static_assert(tvx::limits::kLzHistory >= 2 * tvx::limits::kLzWindow, "a slide frees at least a window's worth");
}  // namespace

int32_t CTvx_Compressor::Read(unsigned char* dest, int32_t n) {
    if (!dest || n <= 0 || !source_) return 0;
    return source_->Get(static_cast<void*>(dest), n);
}

// ---- LZ ----

CTvx_CompressorLZ::CTvx_CompressorLZ(CTvx_HunkFile* source)
    : CTvx_Compressor(source), history_(new uint8_t[kHistoryEnd + kHistorySlack]) {
    // Only the initial window starts as zeros: every later byte is written before it is read.
    std::memset(history_.get(), 0, tvx::limits::kLzWindow);
}

CTvx_CompressorLZ::~CTvx_CompressorLZ() = default;

void CTvx_CompressorLZ::slide() {
    const uint32_t moved = end_ - tvx::limits::kLzWindow;
    std::memmove(history_.get(), history_.get() + moved, tvx::limits::kLzWindow);
    ring_ = (ring_ + moved) & kWindowMask;
    end_ = tvx::limits::kLzWindow;
}

// The k (at most 12) next bits, most significant first. A failed take yields 0, so once the
// source is exhausted every bit reads as 0 and the next item header is the end item. At most
// 19 bits are ever held, so the 32-bit accumulator never loses unread bits.
inline uint32_t CTvx_CompressorLZ::bits(int k) {
    while (held_ < k) {
        unsigned char b = 0;
        if (source_) source_->Get(b);
        acc_ = (acc_ << 8) | b;
        held_ += 8;
    }
    held_ -= k;
    return (acc_ >> held_) & ((1u << k) - 1);
}

inline bool CTvx_CompressorLZ::next(uint8_t& out) {
    if (state_ == State::Literal) {
        const uint8_t b = uint8_t(bits(8));
        put(b);
        out = b;
        if (--left_ == 0) state_ = State::Idle;
        return true;
    }
    if (state_ == State::Copy) {
        const uint8_t b = history_[end_ - distance_];
        put(b);
        out = b;
        if (--left_ == 0) state_ = State::Idle;
        return true;
    }
    return Read(&out, 1) == 1;
}

namespace {

// The most output one item gives (a copy of 17 bytes), and the input bytes the item decoder wants
// in hand: the most one item takes (68 bits: a run of 8 literals) and an 8-byte load past that.
constexpr int32_t kItemMaxOutput = 17;
constexpr int32_t kItemInputMargin = 24;

uint64_t load_be64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

void store_be64(uint8_t* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

void move8(uint8_t* d, const uint8_t* s) {
    uint64_t v;
    std::memcpy(&v, s, 8);
    std::memcpy(d, &v, 8);
}

}  // namespace

// The bits are those the byte-at-a-time reader would take, read from a 64-bit buffer whose top
// `nb` bits are unread. The buffer is filled a few bytes ahead of need, but only bytes whose bits
// have been used are consumed at the end: as the byte-at-a-time reader, which takes a byte only
// when it lacks bits, this leaves ceil(bits used / 8) bytes consumed and the unused low bits of
// the last one held. Items are decoded into the history and handed to `dest` in one piece.
int32_t CTvx_CompressorLZ::read_items(unsigned char* dest, int32_t n, int32_t out) {
    const uint8_t* in = nullptr;
    const int32_t avail = source_ ? source_->Borrow(in) : 0;
    if (avail < kItemInputMargin) return out;
    const uint8_t* p = in;
    const uint8_t* const last = in + (avail - kItemInputMargin);
    uint8_t* const h = history_.get();
    uint32_t e = end_;
    uint32_t start = e;  // the first decoded byte not yet handed out
    int nb = held_;
    uint64_t buf = nb > 0 ? uint64_t(acc_) << (64 - nb) : 0;
    auto refill = [&] {
        buf |= load_be64(p) >> nb;
        p += (63 - nb) >> 3;
        nb |= 56;
    };
    auto hand_out = [&] {
        std::memcpy(dest + out, h + start, e - start);
        out += int32_t(e - start);
        start = e;
    };
    while (p <= last && n - out - int32_t(e - start) >= kItemMaxOutput) {
        if (e + uint32_t(kItemMaxOutput) > kHistoryEnd) {
            hand_out();
            end_ = e;
            slide();
            e = start = end_;
        }
        refill();
        if (buf >> 63) {
            // Up to seven literals at a time from the bit buffer, written as one word; the bytes
            // past the run are overwritten by the next item.
            int k = int(buf >> 60 & 7) + 1;
            buf <<= 4;
            nb -= 4;
            while (k > 0) {
                if (nb < 8) refill();
                const int t = std::min(k, nb >> 3);
                store_be64(h + e, buf);
                e += uint32_t(t);
                buf <<= 8 * t;
                nb -= 8 * t;
                k -= t;
            }
            continue;
        }
        const uint32_t pos = uint32_t(buf >> 51) & kWindowMask;
        if (pos == 0) {
            buf <<= 13;
            nb -= 13;
            state_ = State::Ended;
            break;
        }
        const uint32_t len = uint32_t(buf >> 47 & 15) + 2;
        buf <<= 17;
        nb -= 17;
        const uint32_t back = ((e + ring_ - pos - 1) & kWindowMask) + 1;  // 1 to 4096 bytes behind
        const uint8_t* src = h + e - back;
        uint8_t* dst = h + e;
        if (back >= 8) {
            // Eight bytes at a time: each piece reads only bytes before its own, so a copy that
            // overlaps its output repeats it as the byte-by-byte rule does. It may run past its
            // end into bytes that nothing has used yet.
            move8(dst, src);
            move8(dst + 8, src + 8);
            if (len > 16) move8(dst + 16, src + 16);
        } else {
            for (uint32_t j = 0; j < len; ++j) dst[j] = src[j];
        }
        e += len;
    }
    hand_out();
    end_ = e;
    const int held = nb & 7;
    held_ = held;
    acc_ = held > 0 ? uint32_t(buf >> (64 - held)) : 0;
    source_->Consume(int32_t(p - in) - (nb >> 3));
    return out;
}

int32_t CTvx_CompressorLZ::Read(unsigned char* dest, int32_t n) {
    if (!dest || n <= 0) return 0;
    int32_t out = 0;
    while (out < n) {
        switch (state_) {
        case State::Idle: {
            if (n - out >= kItemMaxOutput) {
                const int32_t before = out;
                out = read_items(dest, n, out);
                if (out != before || state_ != State::Idle) break;
            }
            // An item's header is decoded only when output is wanted: nothing runs ahead.
            if (bits(1)) {
                left_ = int32_t(bits(3)) + 1;
                state_ = State::Literal;
                break;
            }
            const uint32_t p = bits(12);
            if (p == 0) {
                state_ = State::Ended;
                return out;
            }
            left_ = int32_t(bits(4)) + 2;
            distance_ = ((end_ + ring_ - p - 1) & kWindowMask) + 1;
            state_ = State::Copy;
            break;
        }
        case State::Literal:
            while (left_ > 0 && out < n) {
                const uint8_t b = uint8_t(bits(8));
                put(b);
                dest[out++] = b;
                --left_;
            }
            if (left_ == 0) state_ = State::Idle;
            break;
        case State::Copy:
            // Byte by byte: a copy may overlap the bytes it is writing.
            while (left_ > 0 && out < n) {
                const uint8_t b = history_[end_ - distance_];
                put(b);
                dest[out++] = b;
                --left_;
            }
            if (left_ == 0) state_ = State::Idle;
            break;
        case State::Ended:
            return out;
        }
    }
    return out;
}

// ---- RLE32 ----

CTvx_CompressorRLE32::CTvx_CompressorRLE32(CTvx_HunkFile* source) : CTvx_Compressor(source) {}

bool CTvx_CompressorRLE32::take_word() {
    for (uint8_t& b : word_)
        if (!source_->Get(b)) return false;
    return true;
}

// Makes the next word of the stream current. A word that cannot be taken whole ends the
// output: delivering its zero-filled remainder would invent data.
bool CTvx_CompressorRLE32::next_word() {
    if (ended_ || !source_) return false;
    if (words_left_ > 0) {
        --words_left_;
        if (!repeat_ && !take_word()) {
            ended_ = true;
            return false;
        }
        byte_index_ = 0;
        return true;
    }
    unsigned char c = 0;
    if (!source_->Get(c) || !take_word()) {
        ended_ = true;
        return false;
    }
    repeat_ = c >= 16;
    words_left_ = repeat_ ? uint32_t(c) - 15 : uint32_t(c);  // c - 14 copies, or c + 1 words
    byte_index_ = 0;
    return true;
}

int32_t CTvx_CompressorRLE32::Read(unsigned char* dest, int32_t n) {
    if (!dest || n <= 0 || !source_) return 0;
    if (!count_read_) {
        if (source_->IsError() != 0) return 0;
        uint32_t count = 0;
        source_->Get(count);
        remaining_ = count;
        count_read_ = true;
    }
    int32_t limit = uint32_t(n) < remaining_ ? n : int32_t(remaining_);
    int32_t out = 0;
    while (out < limit) {
        if (byte_index_ < 4) {
            int32_t k = std::min(4 - byte_index_, limit - out);
            std::memcpy(dest + out, word_.data() + byte_index_, size_t(k));
            byte_index_ += k;
            out += k;
            continue;
        }
        if (!next_word()) break;
    }
    remaining_ -= uint32_t(out);
    return out;
}

// ---- RLE8 ----

CTvx_CompressorRLE8::CTvx_CompressorRLE8(CTvx_HunkFile* source) : CTvx_Compressor(source) {}

CTvx_CompressorRLE8::CTvx_CompressorRLE8(std::unique_ptr<CTvx_CompressorLZ> lz)
    : CTvx_Compressor(nullptr), lz_(std::move(lz)) {}

CTvx_CompressorRLE8::~CTvx_CompressorRLE8() = default;

// A take fails once the source's status is not 0 (its Get reads nothing then), or once the LZ
// stream has ended, which is what the inner view's Get would turn into status -1.
inline bool CTvx_CompressorRLE8::take(unsigned char& b) {
    if (lz_) {
        if (lz_->next(b)) return true;
        b = 0;
        return false;
    }
    return source_->Get(b) == 1;
}

// Every take goes through the source's Get, which fails at once when the source's status is not
// 0. A byte whose take failed is dropped: the take that meets the end of the LZ output would
// otherwise add a spurious 0 to every payload.
int32_t CTvx_CompressorRLE8::Read(unsigned char* dest, int32_t n) {
    if (!dest || n <= 0 || (!source_ && !lz_)) return 0;
    if (!escape_read_) {
        // Only a source hunk has a status; the own LZ decoder tells its end through the takes.
        if (source_ && source_->IsError() != 0) return 0;
        escape_read_ = true;
        if (!take(escape_)) {
            ended_ = true;
            return 0;
        }
    }
    int32_t out = 0;
    while (out < n) {
        if (run_left_ > 0) {
            int32_t k = std::min(run_left_, n - out);
            std::memset(dest + out, run_value_, size_t(k));
            out += k;
            run_left_ -= k;
            continue;
        }
        if (ended_) break;
        unsigned char b = 0;
        if (!take(b)) {
            ended_ = true;
            break;
        }
        if (b != escape_) {
            dest[out++] = b;
            continue;
        }
        unsigned char m = 0;
        if (!take(m)) {
            ended_ = true;
            break;
        }
        if (m == 0) {
            dest[out++] = escape_;
            continue;
        }
        unsigned char v = 0;
        if (!take(v)) {
            ended_ = true;
            break;
        }
        run_value_ = v;
        run_left_ = int32_t(m) + 5;
    }
    return out;
}

// ---- the decoder of a compression kind ----

CTvx_PayloadDecoder* tvx::make_payload_decoder(char kind, CTvx_HunkFile* source) {
    switch (kind) {
    case 1:
        return new CTvx_CompressorLZ(source);
    case 2:
        return new CTvx_CompressorRLE32(source);
    case 3:
        return new CTvx_CompressorRLE8(std::make_unique<CTvx_CompressorLZ>(source));
    default:
        return nullptr;
    }
}
