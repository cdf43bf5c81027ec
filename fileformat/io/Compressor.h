// Payload decoders of world-file records: plain copy, LZ, RLE32 and RLE8 (over LZ). Each pulls
// its input lazily from its source hunk and resumes exactly where the previous Read stopped.
#pragma once

#include "fileformat/Limits.h"
#include "fileformat/io/PayloadDecoder.h"

#include <array>
#include <cstdint>
#include <memory>

class CTvx_HunkFile;

namespace tvx::limits {
// The LZ window: 12-bit positions. Position 0 is never copied from; it encodes the end.
constexpr uint32_t kLzWindow = 4096;
}  // namespace tvx::limits

// The plain copy, and the base of the decoders: each reads its input from a source hunk.
class CTvx_Compressor : public CTvx_PayloadDecoder {
public:
    explicit CTvx_Compressor(CTvx_HunkFile* source) : source_(source) {}

    int32_t Read(unsigned char* dest, int32_t n) override;

protected:
    CTvx_HunkFile* source_;
};

class CTvx_CompressorLZ : public CTvx_Compressor {
public:
    explicit CTvx_CompressorLZ(CTvx_HunkFile* source);
    ~CTvx_CompressorLZ() override;
    int32_t Read(unsigned char* dest, int32_t n) override;

private:
    friend class CTvx_CompressorRLE8;
    enum class State : uint8_t { Idle, Literal, Copy, Ended };
    uint32_t bits(int k);
    // One decoded byte: Read(&b, 1) without the call and loop set-up; false once ended.
    bool next(uint8_t& b);
    // Decodes whole items straight from the source's borrowed read-ahead while it holds enough
    // bytes for one and `dest` has room for its output; answers the new output count.
    int32_t read_items(unsigned char* dest, int32_t n, int32_t out);
    // Makes room behind the write position: the last window's worth of bytes moves to the front.
    void slide();
    // Appends one decoded byte.
    void put(uint8_t b) {
        if (end_ == kHistoryEnd) slide();
        history_[end_++] = b;
    }

    // The window is the last 4096 bytes decoded. They are kept in a linear history, written one
    // after the other from kLzWindow on, with the 4096 zero bytes of the initial window before
    // them; window position p of a byte written at history index i is (i + ring_) mod 4096. A
    // copy then reads a run of bytes behind the write position rather than wrapping around a
    // ring, and may write a few bytes past its end, which nothing has used yet.
    static constexpr uint32_t kHistoryEnd = tvx::limits::kLzHistory;  // slide when the write position gets here
    static constexpr uint32_t kHistorySlack = 32;  // room for the overshoot of a copy or a literal word
    std::unique_ptr<uint8_t[]> history_;
    uint32_t end_ = tvx::limits::kLzWindow;  // history index of the next decoded byte
    uint32_t ring_ = 1;        // window position of history index 0, so that the first byte lands at 1
    uint32_t acc_ = 0;         // bit accumulator; its low `held_` bits are unread
    int held_ = 0;
    State state_ = State::Idle;
    int32_t left_ = 0;         // literals, or bytes of the copy, still to deliver
    uint32_t distance_ = 0;    // how far behind the write position the copy reads (1 to 4096)
};

class CTvx_CompressorRLE32 : public CTvx_Compressor {
public:
    explicit CTvx_CompressorRLE32(CTvx_HunkFile* source);
    int32_t Read(unsigned char* dest, int32_t n) override;

private:
    bool next_word();
    bool take_word();

    bool count_read_ = false;
    bool ended_ = false;       // a take failed: nothing more is delivered
    bool repeat_ = false;
    uint32_t remaining_ = 0;   // decoded bytes still to deliver, from the stream's count word
    uint32_t words_left_ = 0;  // words of the current item after the one being delivered
    int byte_index_ = 4;       // next byte of word_ to deliver; 4 = none pending
    std::array<uint8_t, 4> word_{};
};

class CTvx_CompressorRLE8 : public CTvx_Compressor {
public:
    explicit CTvx_CompressorRLE8(CTvx_HunkFile* source);
    // RLE8 over the output of its own LZ decoder (compression 3), which nobody else can see: the
    // bytes are taken from that decoder directly, one at a time, and never fail for a status.
    explicit CTvx_CompressorRLE8(std::unique_ptr<CTvx_CompressorLZ> lz);
    ~CTvx_CompressorRLE8() override;
    int32_t Read(unsigned char* dest, int32_t n) override;

private:
    bool take(unsigned char& b);

    std::unique_ptr<CTvx_CompressorLZ> lz_;
    bool escape_read_ = false;
    bool ended_ = false;       // a take failed: nothing more is delivered
    uint8_t escape_ = 0;
    uint8_t run_value_ = 0;
    int32_t run_left_ = 0;     // copies of run_value_ still to deliver (at most 260)
};
