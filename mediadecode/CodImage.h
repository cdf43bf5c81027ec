// A parsed "CIS3.0" still-image stream: the header fields, the three colour planes, and the
// decodes of all levels (into the planes' own buffers) or of one level (into the caller's).
#pragma once

#include "mediadecode/YIQ.h"

#include <cstdint>

class CCodImage {
public:
    CCodImage();
    ~CCodImage();
    CCodImage(const CCodImage&) = delete;
    CCodImage& operator=(const CCodImage&) = delete;

    // Parses the header from the first `length` bytes of `stream` (which the decodes then read):
    // 1 on success, 0 when the signature digits, the transform, bytes 26 and 27, the level count,
    // the header size, the image size or the plane headers are refused, or the header's fields
    // lie beyond `length`.
    int ReadFile(const char* stream, int32_t length);
    void AdjustWidthHeight();
    // All levels with the lossy or the integer reconstruction, each plane in its own zeroed
    // buffer: 1 when every level decoded, 0 at the first failure.
    int Decompress();
    int DecompressLossLess();
    // Level k only, into planes that live in the caller's buffer (Y at `planes`, I and Q each a
    // padded plane further), reading only the first `available` bytes: 1 or 0.
    int Decompress(int k, int16_t* planes, int32_t available);
    int GetWaveletLevels() const { return levels_; }
    void EndDecompress();

    int Transform() const { return transform_; }
    int Kind() const { return kind_; }
    int BitsPerPixel() const { return bits_per_pixel_; }
    bool Colour() const { return colour_ != 0; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t PaddedWidth() const { return padded_width_; }
    int32_t PaddedHeight() const { return padded_height_; }
    int32_t DataStart() const { return header_size_; }
    // Header size plus body size, in 64 bits (a hostile body size may be anything).
    int64_t CodedSize() const { return int64_t(header_size_) + body_size_; }
    // Offset and size of level k's blocks.
    int64_t LevelStart(int k) const;
    uint32_t LevelSize(int k) const { return level_sizes_[k]; }
    const char* Stream() const { return stream_; }
    int32_t StreamLength() const { return length_; }
    // Whether the planes make a wavelet image this decoder can rebuild (transforms 1 and 2).
    CYIQ& Plane(int i) { return planes_[i]; }
    const CYIQ& Plane(int i) const { return planes_[i]; }
    int PlaneCount() const { return Colour() ? 3 : 1; }

private:
    template <bool Integer>
    int decompress_all();

    const char* stream_ = nullptr;
    int32_t length_ = 0;
    int transform_ = 0, kind_ = 0;
    int byte26_ = 0, byte27_ = 0, byte28_ = 0, byte22_ = 0;
    CYIQ planes_[3];
    int32_t padded_width_ = 0, padded_height_ = 0;
    int bits_per_pixel_ = 0;
    int32_t width_ = 0, height_ = 0;
    int levels_ = 0;
    int colour_ = 0;
    uint32_t level_sizes_[10] = {};
    int32_t header_size_ = 0;
    uint32_t body_size_ = 0;
    int32_t further_header_ = 0;
};
