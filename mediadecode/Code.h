// The multi-symbol arithmetic decoder shared by the still-image planes and the sample block
// codec: integer low/high/value registers, renormalisation by halves and quarters, and a count
// table kept in decreasing order, either learned as symbols arrive or read in front of the bits.
#pragma once

#include <cstdint>
#include <memory>

class CCode {
public:
    // Indices per block of the cumulative table, and the block heads a search counts and an
    // update adds to whole: enough for the 257 characters of a byte. Past them a binary search
    // finds the block.
    static constexpr int32_t kBlock = 16;
    static constexpr int32_t kCountedHeads = 24;

    // The high 64 bits of the 96-bit product of r and x (they fit 32 bits), in 64-bit arithmetic
    // alone: a 32-bit target has no 128-bit type. r is split into 32-bit halves; the high half's
    // product plus the carry out of the low half's stays below 2^64 - 2^32, so nothing is lost.
    static constexpr uint32_t high_product(uint64_t r, uint32_t x) {
        const uint64_t low = (r & 0xFFFFFFFFu) * x;
        const uint64_t high = (r >> 32) * x;
        return uint32_t((high + (low >> 32)) >> 32);
    }

    CCode();
    ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    // Character count, a maximum-frequency argument (overwritten: it has no effect) and the width
    // of the value register (16 or 17 bits). The first call allocates the tables; the model
    // operations below need them.
    void Init(unsigned short n, int max_frequency, int width);
    // The adaptive model's flat start.
    void StartModel();
    // The fixed model: N + 1 little-endian 16-bit counts at the start of `length` coded bytes; the
    // input position is left behind them. False when the table does not fit the bytes or its
    // total is 0 or above the cap.
    bool StartModel(const char* table, int32_t length);
    void UpdateModel(int index);
    void StartInputingBits();
    void StartDecoding();
    // Decodes one symbol index against the model's cumulative table.
    int DecodeSymbol();
    int InputBit() { return int(take(coder_, 1)); }
    void DoneDecoding() {}

    // The five decode operations. Each decodes one sequence that ends with the end symbol from
    // `length` coded bytes into at most `capacity` elements and returns the input position after
    // the last byte the bit input loaded, as an offset from `data`: it may lie up to the value
    // register's look-ahead (2 or 3 bytes) past `length`, where the missing bytes read as 0.
    // Reading further, or writing beyond the capacity, fails the decode: the answer is -1.
    // Written() then says how many elements were written either way.
    int32_t Decode(const char* data, int32_t length, char* out, int32_t capacity, unsigned short n);
    int32_t Decode(const char* data, int32_t length, unsigned char* out, int32_t capacity, unsigned short n);
    int32_t Decode(const char* data, int32_t length, short* out, int32_t capacity, unsigned short n);
    int32_t DecodeFixed(const char* data, int32_t length, char* out, int32_t capacity, unsigned short n);
    int32_t DecodeFixed(const char* data, int32_t length, unsigned char* out, int32_t capacity, unsigned short n);

    // Elements written by the last decode, and whether it ended at the end symbol.
    int32_t Written() const { return written_; }
    bool Ended() const { return ended_; }

    // The model as it stands, for inspection: N, the count and cumulative entries of index i
    // (0 to N + 1) and the character of an index.
    int32_t CharacterCount() const { return n_; }
    int32_t EndIndex() const { return end_index_; }
    uint32_t Frequency(int index) const { return freq_[index]; }
    int32_t Cumulative(int index) const { return int32_t(local_[index]) + head_[index / kBlock]; }
    int32_t CharacterOf(int index) const { return index_to_char_[index]; }
    int32_t IndexOf(int character) const { return char_to_index_[character]; }
    int32_t MaximumTotal() const { return max_total_; }

private:
    bool ensure_tables();
    void identity_maps();
    void build_cumulative();

    // The registers and the bit input of a decode in progress. The decode loop works on a copy
    // in locals, which the compiler can keep in registers: the output it writes may alias the
    // object, whose fields would be written back and read again every symbol.
    struct Coder {
        uint32_t low = 0, high = 0, value = 0;
        // The next bits, the next one at bit 63, `window_bits` of them valid; the bits below are
        // 0 or copies of the bytes that follow, which a later refill writes over with the same.
        uint64_t window = 0;
        int32_t window_bits = 0;
        int64_t next_byte = 0;
        uint64_t taken = 0;
    };

    // The bodies of DecodeSymbol and UpdateModel, inlined into the decode loop.
    [[gnu::always_inline]] int decode_symbol(Coder& c) const;
    [[gnu::always_inline]] void update_model(int index);
    // The next `count` bits (0 to 32), the first taken as the most significant.
    uint32_t take(Coder& c, int count) const {
        if (c.window_bits < count) refill(c);
        // Shifted in two steps so that a count of 0 gives 0.
        const uint32_t bits = uint32_t((c.window >> (63 - count)) >> 1);
        c.window <<= count;
        c.window_bits -= count;
        c.taken += uint64_t(count);
        return bits;
    }
    void refill(Coder& c) const;
    // The input position after the last byte the bits taken so far reach into.
    int32_t input_position(const Coder& c) const { return int32_t(in_start_ + int64_t((c.taken + 7) / 8)); }
    // Whether the bits taken reach past the coded bytes by more than the look-ahead.
    bool starved(const Coder& c) const { return c.taken > bit_limit_; }
    template <class Out, class Map>
    int32_t run(const char* data, int32_t length, Out* out, int32_t capacity, unsigned short n, int width,
                bool fixed, Map map);

    // The coded bytes.
    const uint8_t* in_ = nullptr;
    int32_t in_length_ = 0;
    int32_t in_start_ = 0;  // the byte the bits start at: behind a fixed table
    uint64_t bit_limit_ = 0;
    Coder coder_;

    int32_t n_ = 0;
    int32_t end_index_ = 0;
    int32_t symbols_ = 0;
    std::unique_ptr<int32_t[]> char_to_index_;
    std::unique_ptr<int32_t[]> index_to_char_;
    std::unique_ptr<uint16_t[]> freq_;
    // The cumulative table in two levels (see build_cumulative), so that an update adds to one
    // block and the heads before it rather than to every entry below the symbol.
    // Every entry is at most a total, which stays below 16,384: 16 bits hold them.
    std::unique_ptr<int16_t[]> local_;
    std::unique_ptr<int16_t[]> head_;
    int32_t blocks_ = 0;
    int32_t total_ = 0;  // entry 0, kept whole: it is read first thing every symbol
    // ceil(2^64 / total): the quotient of a 32-bit x by the total is then the high 64 bits of
    // x times it, exactly, for every total from 2 up (a total of 1 divides nothing). It is made
    // when the total changes, off the path from one symbol's registers to the next symbol's.
    uint64_t total_reciprocal_ = 0;
    void set_total(int32_t total);
    uint32_t divide_by_total(uint32_t x) const;
    int32_t max_total_ = 8192;
    int32_t increment_ = 10;
    int32_t width_ = 16;
    uint32_t top_ = 65535;
    uint32_t first_qtr_ = 16384, half_ = 32768, third_qtr_ = 49152;

    int32_t written_ = 0;
    bool ended_ = false;
};
