// The payload decoders. They take their input one byte at a time with the source hunk's own
// Get, so the source's position and status move exactly as far as the decoded output needs;
// the hunk reader makes those single-byte takes cheap.
#include "fileformat/Compressor.h"

#include "fileformat/HunkFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
constexpr uint32_t kWindowMask = tvx::limits::kLzWindow - 1;
static_assert((tvx::limits::kLzWindow & kWindowMask) == 0, "the window wraps by masking");
}  // namespace

int32_t CTvx_Compressor::Read(unsigned char* dest, int32_t n) {
    if (!dest || n <= 0 || !source_) return 0;
    return source_->Get(static_cast<void*>(dest), n);
}

// ---- LZ ----

CTvx_CompressorLZ::CTvx_CompressorLZ(CTvx_HunkFile* source) : CTvx_Compressor(source) {}

CTvx_CompressorLZ::~CTvx_CompressorLZ() = default;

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
        uint8_t b = uint8_t(bits(8));
        window_[write_] = b;
        write_ = (write_ + 1) & kWindowMask;
        out = b;
        if (--left_ == 0) state_ = State::Idle;
        return true;
    }
    if (state_ == State::Copy) {
        uint8_t b = window_[match_];
        match_ = (match_ + 1) & kWindowMask;
        window_[write_] = b;
        write_ = (write_ + 1) & kWindowMask;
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

template <int W>
struct Piece {
    uint8_t b[W];
};

// Copies 2 to 17 bytes from s to both d1 and d2 in a few fixed-size pieces, some bytes covered
// twice. Every piece is loaded before any is stored, so d2 may overlap s (as a window copy whose
// source lies ahead of its destination does) and still receives the bytes s held before.
template <int W>
inline __attribute__((always_inline)) void copy_pieces(uint8_t* d1, uint8_t* d2, const uint8_t* s, int32_t len) {
    Piece<W> first, middle, last;
    std::memcpy(&first, s, W);
    const bool three = len > 2 * W;
    if (three) std::memcpy(&middle, s + W, W);
    std::memcpy(&last, s + len - W, W);
    std::memcpy(d1, &first, W);
    if (three) std::memcpy(d1 + W, &middle, W);
    std::memcpy(d1 + len - W, &last, W);
    std::memcpy(d2, &first, W);
    if (three) std::memcpy(d2 + W, &middle, W);
    std::memcpy(d2 + len - W, &last, W);
}

inline __attribute__((always_inline)) void copy_2_to_17(uint8_t* d1, uint8_t* d2, const uint8_t* s, int32_t len) {
    if (len >= 8)
        copy_pieces<8>(d1, d2, s, len);
    else if (len >= 4)
        copy_pieces<4>(d1, d2, s, len);
    else
        copy_pieces<2>(d1, d2, s, len);
}

}  // namespace

// The bits are those the byte-at-a-time reader would take, read from a 64-bit buffer whose top
// `nb` bits are unread. The buffer is filled a few bytes ahead of need, but only bytes whose bits
// have been used are consumed at the end: as the byte-at-a-time reader, which takes a byte only
// when it lacks bits, this leaves ceil(bits used / 8) bytes consumed and the unused low bits of
// the last one held.
int32_t CTvx_CompressorLZ::read_items(unsigned char* dest, int32_t n, int32_t out) {
    const uint8_t* in = nullptr;
    const int32_t avail = source_ ? source_->Borrow(in) : 0;
    if (avail < kItemInputMargin) return out;
    const uint8_t* p = in;
    const uint8_t* const last = in + (avail - kItemInputMargin);
    uint8_t* const win = window_.data();
    uint32_t w = write_;
    int nb = held_;
    uint64_t buf = nb > 0 ? uint64_t(acc_) << (64 - nb) : 0;
    auto refill = [&] {
        buf |= load_be64(p) >> nb;
        p += (63 - nb) >> 3;
        nb |= 56;
    };
    while (p <= last && n - out >= kItemMaxOutput) {
        refill();
        if (buf >> 63) {
            const int k = int(buf >> 60 & 7) + 1;
            buf <<= 4;
            nb -= 4;
            for (int i = 0; i < k; ++i) {
                if (nb < 8) refill();
                const uint8_t b = uint8_t(buf >> 56);
                buf <<= 8;
                nb -= 8;
                win[w] = b;
                w = (w + 1) & kWindowMask;
                dest[out++] = b;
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
        const int32_t len = int32_t(buf >> 47 & 15) + 2;
        buf <<= 17;
        nb -= 17;
        uint8_t* o = dest + out;
        const uint32_t ahead = (w - pos) & kWindowMask;  // how far the copy reads behind its writes
        if ((ahead == 0 || ahead >= uint32_t(len)) && pos + uint32_t(len) <= tvx::limits::kLzWindow &&
            w + uint32_t(len) <= tvx::limits::kLzWindow) {
            // No byte of the copy reads one it writes, and neither end wraps.
            copy_2_to_17(o, win + w, win + pos, len);
            w = (w + uint32_t(len)) & kWindowMask;
        } else {
            uint32_t m = pos;
            for (int32_t j = 0; j < len; ++j) {
                const uint8_t b = win[m];
                m = (m + 1) & kWindowMask;
                win[w] = b;
                w = (w + 1) & kWindowMask;
                o[j] = b;
            }
        }
        out += len;
    }
    write_ = w;
    const int held = nb & 7;
    held_ = held;
    acc_ = held > 0 ? uint32_t(buf >> (64 - held)) : 0;
    source_->Consume(int32_t(p - in) - (nb >> 3));
    return out;
}

int32_t CTvx_CompressorLZ::Read(unsigned char* dest, int32_t n) {
    if (!dest || n <= 0) return 0;
    uint8_t* win = window_.data();
    int32_t out = 0;
    while (out < n) {
        switch (state_) {
        case State::Idle:
            if (n - out >= kItemMaxOutput) {
                const int32_t before = out;
                out = read_items(dest, n, out);
                if (out != before || state_ != State::Idle) break;
            }
            // An item's header is decoded only when output is wanted: nothing runs ahead.
            if (bits(1)) {
                left_ = int32_t(bits(3)) + 1;
                state_ = State::Literal;
            } else {
                uint32_t p = bits(12);
                if (p == 0) {
                    state_ = State::Ended;
                    return out;
                }
                left_ = int32_t(bits(4)) + 2;
                match_ = p;
                state_ = State::Copy;
            }
            break;
        case State::Literal: {
            // The state lives in locals inside the loops: the window and output stores could
            // otherwise alias it and force a reload per byte.
            int32_t k = std::min(left_, n - out);
            uint32_t acc = acc_, w = write_;
            int held = held_;
            for (int32_t i = 0; i < k; ++i) {
                if (held < 8) {
                    unsigned char in = 0;
                    if (source_) source_->Get(in);
                    acc = (acc << 8) | in;
                    held += 8;
                }
                held -= 8;
                uint8_t b = uint8_t(acc >> held);
                win[w] = b;
                w = (w + 1) & kWindowMask;
                dest[out++] = b;
            }
            acc_ = acc;
            held_ = held;
            write_ = w;
            left_ -= k;
            if (left_ == 0) state_ = State::Idle;
            break;
        }
        case State::Copy: {
            // Byte by byte: a copy may overlap the bytes it is writing.
            int32_t k = std::min(left_, n - out);
            uint32_t m = match_, w = write_;
            for (int32_t i = 0; i < k; ++i) {
                uint8_t b = win[m];
                m = (m + 1) & kWindowMask;
                win[w] = b;
                w = (w + 1) & kWindowMask;
                dest[out++] = b;
            }
            match_ = m;
            write_ = w;
            left_ -= k;
            if (left_ == 0) state_ = State::Idle;
            break;
        }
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
    if (!dest || n <= 0 || !source_) return 0;
    if (!escape_read_) {
        if (source_->IsError() != 0) return 0;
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
