// The arithmetic decoder: model start and adaptation, bit input with its bounds, symbol decoding
// and the five decode operations over one shared loop.
#include "mediadecode/Code.h"

#include "mediadecode/Limits.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kTableEntries = tvx::mediadecode::kMaxCodeCharacters + 2;
// The two-level cumulative table keeps 16-bit entries: no total reaches their range.
static_assert(tvx::mediadecode::kMaxFixedTotal < 32768 && 16300 + 10 < 32768);
constexpr int32_t kLocalEntries = (kTableEntries / CCode::kBlock + 1) * CCode::kBlock;
constexpr int32_t kHeadEntries = std::max(kTableEntries / CCode::kBlock + 1, CCode::kCountedHeads);

// Each byte with its bit order reversed: the bits are stored least significant first.
constexpr std::array<uint8_t, 256> kReversed = [] {
    std::array<uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i)) table[size_t(b)] = uint8_t(table[size_t(b)] | 0x80 >> i);
    return table;
}();

// Eight coded bytes as the window wants them: the first byte's least significant bit at bit 63.
uint64_t window_bits_of(const uint8_t* p) {
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w |= uint64_t(p[i]) << (56 - 8 * i);
    // Reverse the bits within each byte.
    w = (w >> 1 & 0x5555555555555555u) | (w & 0x5555555555555555u) << 1;
    w = (w >> 2 & 0x3333333333333333u) | (w & 0x3333333333333333u) << 2;
    w = (w >> 4 & 0x0F0F0F0F0F0F0F0Fu) | (w & 0x0F0F0F0F0F0F0F0Fu) << 4;
    return w;
}

// The number of leading entries above t of `count` entries that never increase: the entries
// above t come first, so their compare mask is a run of ones from the start.
template <int count>
int32_t leading_above(const int16_t* entries, int32_t t) {
    static_assert(count % 8 == 0 && count <= 32);
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi16(int16_t(t));
    uint64_t above = 0;
    for (int r = 0; r < count / 8; ++r) {
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + 8 * r));
        above |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi16(e, limit)))) << (16 * r);
    }
    return std::countr_one(above) / 2;  // two mask bits an entry
#else
    int32_t n = 0;
    for (int j = 0; j < count; ++j) n += entries[j] > t;
    return n;
#endif
}

// Adds `increment` to the first `limit` of `count` entries, whole registers at a time.
template <int count>
void add_to_leading(int16_t* entries, int32_t limit, int32_t increment) {
    static_assert(count % 8 == 0);
#if defined(__SSE2__)
    const __m128i bound = _mm_set1_epi16(int16_t(limit));
    const __m128i add = _mm_set1_epi16(int16_t(increment));
    __m128i position = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    for (int r = 0; r < count / 8; ++r) {
        __m128i* p = reinterpret_cast<__m128i*>(entries + 8 * r);
        const __m128i below = _mm_cmpgt_epi16(bound, position);
        _mm_storeu_si128(p, _mm_add_epi16(_mm_loadu_si128(p), _mm_and_si128(below, add)));
        position = _mm_add_epi16(position, _mm_set1_epi16(8));
    }
#else
    for (int j = 0; j < count; ++j) entries[j] = int16_t(entries[j] + (j < limit ? increment : 0));
#endif
}

}  // namespace

CCode::CCode()
    : n_(tvx::mediadecode::kMaxCodeCharacters),
      end_index_(tvx::mediadecode::kMaxCodeCharacters + 1),
      symbols_(tvx::mediadecode::kMaxCodeCharacters + 1) {}

CCode::~CCode() = default;

// The tables are allocated at their largest size by the first Init, so that an object made
// only to parse a header costs nothing; each decode fills them before it reads them.
bool CCode::ensure_tables() {
    if (local_) return true;
    char_to_index_.reset(new (std::nothrow) int32_t[tvx::mediadecode::kMaxCodeCharacters]);
    index_to_char_.reset(new (std::nothrow) int32_t[kTableEntries]);
    freq_.reset(new (std::nothrow) uint16_t[kTableEntries]);
    local_.reset(new (std::nothrow) int16_t[kLocalEntries]);
    head_.reset(new (std::nothrow) int16_t[kHeadEntries]);
    if (char_to_index_ && index_to_char_ && freq_ && local_ && head_) return true;
    local_.reset();
    return false;
}

void CCode::Init(unsigned short n, int, int width) {
    ensure_tables();
    width_ = width;
    top_ = (uint32_t(1) << width) - 1;
    first_qtr_ = (top_ >> 2) + 1;
    half_ = 2 * first_qtr_;
    third_qtr_ = 3 * first_qtr_;
    max_total_ = width <= 16 ? 8192 : 16300;
    n_ = n;
    symbols_ = n + 1;
    end_index_ = n + 1;
}

void CCode::identity_maps() {
    for (int32_t c = 0; c < n_; ++c) {
        char_to_index_[c] = c + 1;
        index_to_char_[c + 1] = c;
    }
}

// Entry j of the cumulative table is local_[j] + head_[j / kBlock]: the counts above j within its
// block of kBlock indices, and those of the blocks above. Entries past the end index read -1, and
// so do the heads past the last block, so that a count of the entries above a target, over
// whole blocks or more heads than there are, counts none of them.
void CCode::build_cumulative() {
    blocks_ = symbols_ / kBlock + 1;
    const int32_t last = blocks_ * kBlock - 1;
    for (int32_t j = last; j > symbols_; --j) local_[j] = -1;
    int32_t sum = 0;
    for (int32_t b = blocks_ - 1; b >= 0; --b) {
        head_[b] = int16_t(sum);
        int32_t within = 0;
        const int32_t first = b * kBlock;
        for (int32_t j = std::min(first + kBlock - 1, symbols_); j >= first; --j) {
            local_[j] = int16_t(within);
            within += freq_[j];
        }
        sum += within;
    }
    for (int32_t b = blocks_; b < std::max(blocks_, kCountedHeads); ++b) head_[b] = -1;
    set_total(sum);
}

inline void CCode::set_total(int32_t total) {
    total_ = total;
    total_reciprocal_ = total > 1 ? ~uint64_t(0) / uint32_t(total) + 1 : 0;
}

inline uint32_t CCode::divide_by_total(uint32_t x) const {
    if (total_ <= 1) return x;
#if defined(__SIZEOF_INT128__)
    // One widening multiply where the target has it.
    return uint32_t((unsigned __int128)(total_reciprocal_) * x >> 64);
#else
    return high_product(total_reciprocal_, x);
#endif
}

void CCode::StartModel() {
    identity_maps();
    for (int32_t i = 0; i <= symbols_; ++i) freq_[i] = 1;
    freq_[0] = 0;
    build_cumulative();
}

bool CCode::StartModel(const char* table, int32_t length) {
    in_ = reinterpret_cast<const uint8_t*>(table);
    in_length_ = length;
    in_start_ = 0;
    identity_maps();
    const int64_t table_bytes = 2 * int64_t(symbols_);
    if (length < table_bytes) return false;
    freq_[0] = 0;
    int64_t total = 0;
    for (int32_t i = 1; i <= symbols_; ++i) {
        freq_[i] = uint16_t(in_[2 * (i - 1)] | in_[2 * (i - 1) + 1] << 8);
        total += freq_[i];
    }
    // Above the cap the coded interval can collapse; a total of 0 leaves nothing to divide by.
    if (total == 0 || total > tvx::mediadecode::kMaxFixedTotal) return false;
    build_cumulative();
    in_start_ = int32_t(table_bytes);
    return true;
}

inline void CCode::update_model(int s) {
    if (total_ >= max_total_) {
        for (int32_t i = 0; i <= symbols_; ++i) freq_[i] = uint16_t((freq_[i] + 1) >> 1);
        build_cumulative();
    }
    int i = s;
    while (freq_[i] == freq_[i - 1]) --i;
    if (i < s) {
        const int32_t ci = index_to_char_[i];
        const int32_t cs = index_to_char_[s];
        index_to_char_[i] = cs;
        index_to_char_[s] = ci;
        char_to_index_[ci] = s;
        char_to_index_[cs] = i;
    }
    freq_[i] = uint16_t(freq_[i] + increment_);
    set_total(total_ + increment_);
    // Every cumulative entry below i gains the increment: those of i's block below it, and the
    // heads of the blocks before.
    const int32_t inc = increment_;
    const int32_t block = i / kBlock;
    add_to_leading<kBlock>(local_.get() + block * kBlock, i - block * kBlock, inc);
    int16_t* head = head_.get();
    if (blocks_ <= kCountedHeads) {
        add_to_leading<kCountedHeads>(head, block, inc);
    } else {
        for (int32_t b = 0; b < block; ++b) head[b] = int16_t(head[b] + inc);
    }
}

void CCode::StartInputingBits() {
    coder_.next_byte = in_start_;
    coder_.window = 0;
    coder_.window_bits = 0;
    coder_.taken = 0;
    // Past the coded bytes the bits read 0 for as far as the value register reads ahead; a decode
    // that needs more is starved.
    const int64_t look_ahead = (width_ + 7) / 8;
    bit_limit_ = uint64_t(8 * (int64_t(in_length_) - in_start_ + look_ahead));
}

void CCode::refill(Coder& c) const {
    if (c.next_byte + 8 <= in_length_) {
        // Whole bytes that fit are counted; the part of the next one that came along is
        // loaded again, the same bits in the same place, by the next refill.
        c.window |= window_bits_of(in_ + c.next_byte) >> c.window_bits;
        const int32_t bytes = (63 - c.window_bits) >> 3;
        c.next_byte += bytes;
        c.window_bits += 8 * bytes;
        return;
    }
    for (; c.window_bits <= 56; c.window_bits += 8, ++c.next_byte) {
        const uint64_t byte = c.next_byte < in_length_ ? kReversed[in_[c.next_byte]] : 0;
        c.window |= byte << (56 - c.window_bits);
    }
}

void CCode::StartDecoding() {
    coder_.value = take(coder_, width_);
    coder_.low = 0;
    coder_.high = top_;
}

inline int CCode::decode_symbol(Coder& c) const {
    const uint32_t range = c.high - c.low + 1;
    const uint32_t total = uint32_t(total_);
    const int32_t target = int32_t(((c.value - c.low + 1) * total - 1) / range);
    // The index is the first whose cumulative entry is not above the target; the table never
    // increases, so that is the number of entries above the target. Counted without branches,
    // whose outcomes would be as random as the symbols: first the blocks whose entries are all
    // above it, then the entries of the block it falls in.
    const int16_t* head = head_.get();
    int32_t block = 0;
    if (blocks_ <= kCountedHeads) {
        block = leading_above<kCountedHeads>(head, target);
    } else {
        for (int32_t n = blocks_; n > 1;) {
            const int32_t half = n / 2;
            block = head[block + half - 1] > target ? block + half : block;
            n -= half;
        }
        block += head[block] > target;
    }
    const int32_t within = leading_above<kBlock>(local_.get() + block * kBlock, target - head[block]);
    // Entry 0, the total, is above every target the registers allow; index 1 is the floor anyway.
    const int index = std::max(block * kBlock + within, 1);
    if (index == end_index_) return index;
    uint32_t low = c.low;
    uint32_t high = low + divide_by_total(range * uint32_t(Cumulative(index - 1))) - 1;
    low = low + divide_by_total(range * uint32_t(Cumulative(index)));
    // Renormalisation, by whole runs of steps. First the leading bits low and high share leave
    // the register, each step doubling the interval (the halves cases); then, while low is 01...
    // and high 10..., the bit after the top one leaves (the quarters case), the top bit staying.
    // n steps grow the interval 2^n-fold and it never outgrows the register, so at most `width`
    // bits come in per symbol.
    const int width = width_;
    const uint32_t top = top_, half = half_;
    // The bit below the register's top `width` bits caps the count at `width`.
    const int shared = std::countl_zero(((low ^ high) << (32 - width)) | uint32_t(1) << (31 - width));
    low = (low << shared) & top;
    high = ((high << shared) | ((uint32_t(1) << shared) - 1)) & top;
    const int straddle = std::countl_one((low & ~high) << (33 - width));
    const uint32_t in = take(c, shared + straddle);
    uint32_t value = ((c.value << shared) | (in >> straddle)) & top;
    const uint32_t below = half - 1, filled = (uint32_t(1) << straddle) - 1;
    value = (value & half) | ((value << straddle) & below) | (in & filled);
    low = (low << straddle) & below;
    high = half | ((high << straddle) & below) | filled;
    c.low = low;
    c.high = high;
    c.value = value;
    return index;
}

void CCode::UpdateModel(int s) { update_model(s); }

int CCode::DecodeSymbol() { return decode_symbol(coder_); }

template <class Out, class Map>
int32_t CCode::run(const char* data, int32_t length, Out* out, int32_t capacity, unsigned short n, int width,
                   bool fixed, Map map) {
    written_ = 0;
    ended_ = false;
    in_ = reinterpret_cast<const uint8_t*>(data);
    in_length_ = std::max(length, 0);
    in_start_ = 0;
    if (n > tvx::mediadecode::kMaxCodeCharacters || !ensure_tables()) return -1;
    Init(n, fixed ? 16383 : width > 16 ? 16383 : 8192, width);
    if (fixed) {
        if (!StartModel(data, in_length_)) return -1;
    } else {
        StartModel();
    }
    StartInputingBits();
    StartDecoding();
    Coder c = coder_;
    int32_t written = 0;
    int32_t answer = -1;
    for (;;) {
        const int index = decode_symbol(c);
        if (starved(c)) break;
        if (index == end_index_) {
            ended_ = true;
            DoneDecoding();
            answer = input_position(c);
            break;
        }
        if (written >= capacity) break;
        out[written++] = map(index_to_char_[index]);
        if (!fixed) update_model(index);
    }
    coder_ = c;
    written_ = written;
    return answer;
}

namespace {

// The centring offset floor((N - 1) / 2) as the decoder has always computed it.
int32_t centre(unsigned short n) { return (int32_t(n) - 1) / 2; }

}  // namespace

int32_t CCode::Decode(const char* data, int32_t length, char* out, int32_t capacity, unsigned short n) {
    const int32_t k = centre(n);
    return run(data, length, out, capacity, n, 16, false, [k](int32_t c) { return char(uint8_t(c - k)); });
}

int32_t CCode::Decode(const char* data, int32_t length, unsigned char* out, int32_t capacity, unsigned short n) {
    return run(data, length, out, capacity, n, 16, false, [](int32_t c) { return uint8_t(c); });
}

int32_t CCode::Decode(const char* data, int32_t length, short* out, int32_t capacity, unsigned short n) {
    const int32_t k = centre(n);
    return run(data, length, out, capacity, n, 17, false, [k](int32_t c) { return short(int16_t(uint16_t(c)) - k); });
}

int32_t CCode::DecodeFixed(const char* data, int32_t length, char* out, int32_t capacity, unsigned short n) {
    const int32_t k = centre(n);
    return run(data, length, out, capacity, n, 16, true, [k](int32_t c) { return char(uint8_t(c - k)); });
}

int32_t CCode::DecodeFixed(const char* data, int32_t length, unsigned char* out, int32_t capacity,
                           unsigned short n) {
    return run(data, length, out, capacity, n, 16, true, [](int32_t c) { return uint8_t(c); });
}
