// The in-memory bitmap a whole still-image decode ends in (file header, info header, optional
// colour table, padded pixel rows), the colour conversions from the planes, and the two image
// forms that bypass the wavelet: byte-plane images and palette images.
#pragma once

#include "mediadecode/Code.h"

#include <cstdint>
#include <memory>

class CCodImage;

// The base of the output bitmap: an owned pixel buffer (null unless the image allocates one) and
// the image's size and depth.
class CImage {
public:
    CImage() = default;
    ~CImage() = default;
    static int32_t GetImageSize(unsigned short width, unsigned short height, unsigned short bits) {
        return int32_t(width) * (bits / 8) * height;
    }
    void Resize() {}
    void Invert() {}

protected:
    std::unique_ptr<uint8_t[]> pixels_;
    int32_t width_ = 0, height_ = 0, bits_per_pixel_ = 0;
    int32_t colour_type_ = -1, extra_ = -1;
};

class CBmpImage : public CImage {
public:
    // Writes into the caller's buffer of `size` bytes, which must hold the whole bitmap.
    CBmpImage(char* buffer, int32_t size);

    // Headers of the whole image (with the grey colour table); false when the bitmap would not
    // fit the buffer.
    bool CreateBMP(CCodImage* image);
    // Headers only, for level k of a progressive decode (the planes follow them in the buffer).
    void CreateBMP(CCodImage* image, int k);
    void BandTransformation(CCodImage* image);
    void YiqToRgb(CCodImage* image);
    // Byte-plane images (kind 2) and palette images (transform 100): true on success.
    bool losslessDecompress(CCodImage* image);
    bool colorLossyDecompress(CCodImage* image);
    void GeneratePalette();

    // The conversions: planes with the given row stride into rows of `width` pixels followed by
    // `padding` zero bytes; `offset` is added to Y.
    static void YiqToRgbFull(const int16_t* y, const int16_t* i, const int16_t* q, uint8_t* rows, int32_t stride,
                             int32_t width, int32_t height, int32_t padding, int32_t offset);
    // Chroma at half resolution: (row >> 1, column >> 1) of planes whose stride is half the luma's.
    static void YiqToRgbQuad(const int16_t* y, const int16_t* i, const int16_t* q, uint8_t* rows, int32_t stride,
                             int32_t width, int32_t height, int32_t padding, int32_t offset);
    static void IntYiqToRgbFull(const int16_t* y, const int16_t* i, const int16_t* q, uint8_t* rows,
                                int32_t stride, int32_t width, int32_t height, int32_t padding);
    static void YToGray(const int16_t* y, uint8_t* rows, int32_t stride, int32_t width, int32_t height,
                        int32_t padding, int32_t offset);

    int32_t PixelOffset() const { return pixel_offset_; }

private:
    void write_headers(int32_t width, int32_t height, int32_t bits, bool grey);
    // One byte block of N characters from `pos` into `out` (at most `count` bytes, the rest 0):
    // the offset behind it, or -1.
    int32_t byte_block(const char* data, int32_t end, int32_t pos, uint8_t* out, int32_t count, uint16_t n);

    uint8_t* buffer_;
    int32_t size_;
    uint8_t* rows_ = nullptr;
    int32_t pixel_offset_ = 0;
    int32_t row_padding_ = 0;
    int32_t grey_padding_ = 0;
    CCode code_;
};

// Every converted value is limited to 0..255; values beyond -1,024..1,279 clamp as well.
inline uint8_t clamp_pixel(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
