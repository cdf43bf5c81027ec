// The progressive wavelet still-image decoder as the wavelet texture drives it: the texture hands
// over its coded-byte buffer and its pixel buffer, says how many coded bytes have arrived, and
// calls DecodeIncremental until the decoder asks for more bytes.
#pragma once

#include "mediadecode/CodImage.h"

#include <cstdint>
#include <memory>

class LSObj {
public:
    // Answers of DecodeIncremental.
    static constexpr int32_t kNeedBytes = 11;
    static constexpr int32_t kPreview = 10;
    static constexpr int32_t kComplete = 0;
    static constexpr int32_t kFailed = -1;
    static constexpr int32_t kNotLevelByLevel = -19;

    // The stream buffer receives the coded image (the caller keeps it and fills it as bytes
    // arrive); the pixels are 32-bit words 0x00RRGGBB, rows of the image width, top row first
    // (the caller keeps them too; when null, the decoder allocates and frees its own).
    LSObj(char* stream, char* pixels);
    virtual ~LSObj();
    LSObj(const LSObj&) = delete;
    LSObj& operator=(const LSObj&) = delete;

    // 1 when the header is (or was already) parsed, 0 when more bytes are needed, -1 on failure.
    int32_t CheckHeader();
    // The whole image, once all its bytes are there: 0, or negative on failure.
    int32_t Decode();
    // 11: more bytes needed; 10: a preview was written and more levels follow; 0: the image is
    // complete (now or earlier); -19 or -1: failure.
    virtual int32_t DecodeIncremental();
    // Writes the pixels of a level of w x h samples enlarged 2^b times from the planes (`stride`
    // values per row; the chroma planes `chroma_stride`, null for grey) whose chroma shift is
    // `chroma_shift`.
    void ZoomInterpolYiq(const int16_t* y, const int16_t* i, const int16_t* q, int32_t stride, int32_t chroma_stride,
                         uint32_t* out, int32_t w, int32_t h, int32_t b, int32_t chroma_shift);

    // The caller's pixel buffer holds width x height words: an image whose header names another
    // size fails rather than writing outside the buffer.
    void SetPixelBufferSize(uint32_t width, uint32_t height) {
        buffer_width = width;
        buffer_height = height;
    }
    // The coded-byte buffer and the length of the coded image it receives. The caller may move its
    // buffer as it grows (the bytes present stay where they were relative to its start); nothing
    // beyond `available` is read, and a stream whose header claims more than `length` fails.
    void SetCodedBuffer(char* buffer, int32_t length) {
        stream = buffer;
        coded_length = length;
    }

    // Wavelet levels decoded so far by the level-by-level path.
    int32_t LevelsDecoded() const { return counter_; }

    // Number of coded bytes present in the stream buffer; the caller writes it before each call.
    int32_t available = 0;

protected:
    char* stream = nullptr;
    char* pixels = nullptr;
    uint32_t buffer_width = 0;
    uint32_t buffer_height = 0;
    int32_t coded_length = 0;

    // Asked before the work buffer of `bytes` is made, and told once it is freed: a caller that
    // holds the decoder's memory to a budget refuses a buffer past it, and the decode fails.
    virtual bool ReserveWork(uint64_t bytes) {
        (void)bytes;
        return true;
    }
    virtual void ReleaseWork() {}

private:
    // Work buffers come zeroed from calloc: the system hands out large blocks as untouched zero
    // pages, so only the parts that decoded levels write cost memory.
    struct FreeDeleter {
        void operator()(char* p) const noexcept;
    };
    // A zeroed work buffer of `size` bytes once ReserveWork grants it; false otherwise.
    bool make_work(int32_t size);

    uint32_t sample_colour(const int16_t* y, const int16_t* i, const int16_t* q, int32_t stride,
                           int32_t chroma_stride, int32_t r, int32_t c, int32_t b, int32_t chroma_shift) const;
    void free_work();

    std::unique_ptr<uint32_t[]> own_pixels_;
    uint16_t height_ = 0, width_ = 0;
    std::unique_ptr<char[], FreeDeleter> work_;
    int32_t work_size_ = 0;
    int32_t counter_ = 0;
    int32_t coded_size_ = 0;
    int32_t padded_height_ = 17, padded_width_ = 17;
    bool done_ = false;
    bool parsed_ = false;
    bool progressive_ = false;
    bool failed_ = false;
    bool colour_ = false;
    int32_t levels_ = 0;
    int32_t chroma_shift_ = 0;
    std::unique_ptr<uint32_t[]> rows_;  // two rows of sample colours for the 2x enlargement
    CCodImage image_;
};
