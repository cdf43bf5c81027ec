// The progressive wavelet still-image decoder as the wavelet texture drives it: the texture hands
// over its coded-byte buffer and its pixel buffer, says how many coded bytes have arrived, and
// calls DecodeIncremental until the decoder asks for more bytes.
#pragma once

#include <cstdint>

class LSObj {
public:
    // The stream buffer receives the coded image (the caller keeps it and fills it as bytes
    // arrive); the pixels are 32-bit words 0x00RRGGBB, rows of the image width, top row first
    // (the caller keeps them too).
    LSObj(char* stream, char* pixels);
    virtual ~LSObj();
    LSObj(const LSObj&) = delete;
    LSObj& operator=(const LSObj&) = delete;

    // 11: more bytes needed; 10: a preview was written and more levels follow; 0: the image is
    // complete (now or earlier); negative: failure.
    virtual int32_t DecodeIncremental();

    // The caller's pixel buffer holds width x height words: an image whose header names another
    // size fails rather than writing outside the buffer.
    void SetPixelBufferSize(uint32_t width, uint32_t height) {
        buffer_width = width;
        buffer_height = height;
    }

    // Number of coded bytes present in the stream buffer; the caller writes it before each call.
    int32_t available = 0;

protected:
    char* stream = nullptr;
    char* pixels = nullptr;
    uint32_t buffer_width = 0;
    uint32_t buffer_height = 0;
};
