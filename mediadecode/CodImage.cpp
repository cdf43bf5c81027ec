// The still-image header parse with its bounds, and the whole and level decodes over the planes.
#include "mediadecode/CodImage.h"

#include "fileformat/io/Bytes.h"
#include "mediadecode/Limits.h"

namespace {

const uint8_t* u8(const char* p) { return reinterpret_cast<const uint8_t*>(p); }

}  // namespace

CCodImage::CCodImage() = default;
CCodImage::~CCodImage() = default;

int CCodImage::ReadFile(const char* stream, int32_t length) {
    using namespace tvx::mediadecode;
    stream_ = stream;
    length_ = length;
    if (length < 25) return 0;
    const uint8_t* p = u8(stream);
    if (p[3] != '3' || p[5] != '0') return 0;
    header_size_ = int16_t(tvx::load_le16(p + 8));
    body_size_ = tvx::load_le32(p + 10);
    further_header_ = tvx::load_le16(p + 14);
    width_ = tvx::load_le16(p + 16);
    height_ = tvx::load_le16(p + 18);
    bits_per_pixel_ = p[20];
    colour_ = p[21];
    byte22_ = p[22];
    kind_ = p[24];
    // The size cap keeps the 32-bit buffer sizes of a decode from overflowing; a colour flag other
    // than 0 or 1 names neither one plane nor three.
    if (width_ < 1 || height_ < 1 || uint64_t(width_) * uint64_t(height_) > kMaxStillImagePixels) return 0;
    if (colour_ > 1) return 0;
    if (kind_ == 2) {
        // Nothing behind byte 24 belongs to a byte-plane image's header.
        return header_size_ >= 25 ? 1 : 0;
    }
    if (length < 30) return 0;
    transform_ = p[25];
    if (transform_ != 1 && transform_ != 2 && transform_ != 100) return 0;
    byte26_ = p[26];
    byte27_ = p[27];
    if (byte26_ != 1 || byte27_ != 1) return 0;
    byte28_ = p[28];
    levels_ = p[29];
    if (levels_ > kMaxWaveletLevels) return 0;
    const int32_t extent = (colour_ ? 40 : 36) + 4 * levels_;
    if (length < extent || header_size_ < extent) return 0;
    for (int k = 0; k <= levels_; ++k) level_sizes_[k] = tvx::load_le32(p + 30 + 4 * k);
    AdjustWidthHeight();
    const char* plane_headers = stream + 34 + 4 * levels_;
    for (int i = 0; i < PlaneCount(); ++i) planes_[i].ReadFile(plane_headers + 2 * i);
    if (transform_ == 100) return 1;
    // The planes must fit the image: the luma plane at full size, both chroma planes alike at
    // full or half size, and no plane with more detail-free levels than levels.
    if (planes_[0].Shift() != 0) return 0;
    if (colour_) {
        const int s = planes_[1].Shift();
        if (s > 1 || planes_[2].Shift() != s || s > levels_) return 0;
    }
    for (int i = 0; i < PlaneCount(); ++i)
        if (planes_[i].DetailFree() > levels_ - planes_[i].Shift()) return 0;
    // The levels must lie inside the coded size.
    int64_t levels_end = header_size_;
    for (int k = 0; k <= levels_; ++k) levels_end += level_sizes_[k];
    if (levels_end > CodedSize()) return 0;
    // Every reconstructed region needs 4 rows and 4 columns.
    if (levels_ >= 1 && ((padded_width_ >> levels_) < 2 || (padded_height_ >> levels_) < 2)) return 0;
    return 1;
}

void CCodImage::AdjustWidthHeight() {
    const int32_t step = 1 << levels_;
    padded_width_ = width_ + (step - width_ % step) % step;
    padded_height_ = height_ + (step - height_ % step) % step;
}

int64_t CCodImage::LevelStart(int k) const {
    int64_t at = header_size_;
    for (int i = 0; i < k; ++i) at += level_sizes_[i];
    return at;
}

template <bool Integer>
int CCodImage::decompress_all() {
    for (int i = 0; i < PlaneCount(); ++i)
        if (!planes_[i].InitDecompress(padded_width_, padded_height_, levels_)) return 0;
    const int64_t coded = CodedSize();
    const int32_t end = int32_t(coded < length_ ? coded : length_);
    int32_t pos = header_size_;
    for (int k = 0; k <= levels_; ++k) {
        for (int i = 0; i < PlaneCount(); ++i) {
            pos = Integer ? planes_[i].DecompressLossLess(stream_, end, pos, k, char(kind_))
                          : planes_[i].Decompress(stream_, end, pos, k, char(kind_));
            if (pos < 0) return 0;
        }
    }
    return 1;
}

int CCodImage::Decompress() { return decompress_all<false>(); }
int CCodImage::DecompressLossLess() { return decompress_all<true>(); }

int CCodImage::Decompress(int k, int16_t* planes, int32_t available) {
    if (k < 0 || k > levels_) return 0;
    const int64_t start = LevelStart(k);
    const int64_t end = start + level_sizes_[k];
    if (end > CodedSize() || end > available || end > length_) return 0;
    const size_t plane = size_t(padded_width_) * size_t(padded_height_);
    for (int i = 0; i < PlaneCount(); ++i) {
        if (!planes_[i].InitDecompress(padded_width_, padded_height_, levels_, planes + i * plane)) return 0;
    }
    int32_t pos = int32_t(start);
    for (int i = 0; i < PlaneCount(); ++i) {
        pos = planes_[i].Decompress(stream_, int32_t(end), pos, k, char(kind_));
        if (pos < 0) return 0;
    }
    return 1;
}

void CCodImage::EndDecompress() {
    for (auto& p : planes_) p.EndDecompress();
}
