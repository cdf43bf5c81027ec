// Payload decoders of world-file records: plain copy, LZ, RLE32 and RLE8 (over LZ). Each pulls
// its input lazily from its source hunk and resumes exactly where the previous Read stopped.
#pragma once

#include <array>
#include <cstdint>

class CTvx_HunkFile;

namespace tvx::limits {
// The LZ window: 12-bit positions. Position 0 is never copied from; it encodes the end.
constexpr uint32_t kLzWindow = 4096;
}  // namespace tvx::limits

class CTvx_Compressor {
public:
    explicit CTvx_Compressor(CTvx_HunkFile* source) : source_(source) {}
    virtual ~CTvx_Compressor() = default;
    CTvx_Compressor(const CTvx_Compressor&) = delete;
    CTvx_Compressor& operator=(const CTvx_Compressor&) = delete;

    // Delivers up to n decoded bytes; fewer means the stream ended or the source failed.
    virtual int32_t Read(unsigned char* dest, int32_t n);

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
    // Decodes whole items straight from the source's borrowed read-ahead while it holds enough
    // bytes for one and `dest` has room for its output; answers the new output count.
    int32_t read_items(unsigned char* dest, int32_t n, int32_t out);
    // One decoded byte: Read(&b, 1) without the call and loop set-up; false once ended.
    bool next(uint8_t& b);

    std::array<uint8_t, tvx::limits::kLzWindow> window_{};
    uint32_t write_ = 1;       // window index of the next decoded byte
    uint32_t acc_ = 0;         // bit accumulator; its low `held_` bits are unread
    int held_ = 0;
    State state_ = State::Idle;
    int32_t left_ = 0;         // literals, or bytes of the copy, still to deliver
    uint32_t match_ = 0;       // window index of the next byte of the copy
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
    ~CTvx_CompressorRLE8() override;
    int32_t Read(unsigned char* dest, int32_t n) override;

private:
    friend class CTvx_HunkFile;
    bool take(unsigned char& b);

    // Set when the source is the view's own inner LZ view, which nobody else can see: the bytes
    // are then taken from its decoder directly, one at a time as before.
    CTvx_CompressorLZ* lz_ = nullptr;
    bool escape_read_ = false;
    bool ended_ = false;       // a take failed: nothing more is delivered
    uint8_t escape_ = 0;
    uint8_t run_value_ = 0;
    int32_t run_left_ = 0;     // copies of run_value_ still to deliver (at most 260)
};
