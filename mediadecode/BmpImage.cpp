// Bitmap headers, colour conversion from the planes, and the byte-plane and palette decodes.
#include "mediadecode/BmpImage.h"

#include "fileformat/io/Bytes.h"
#include "mediadecode/CodImage.h"
#include "mediadecode/Limits.h"
#include "mediadecode/YIQ.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int32_t kHeaders = 64;            // file header (20) and info header (44)
constexpr int32_t kColourTableBytes = 1024;  // 256 entries of 4 bytes

void put32(uint8_t* p, int64_t v) { tvx::store_le32(p, uint32_t(v)); }

// Bytes that bring a row up to a multiple of 4: a 15-byte row gives (4 - 3) % 4 = 1, and the outer
// % 4 turns the 4 of an already aligned row into 0.
int32_t padding_of(int64_t row_bytes) { return int32_t((4 - row_bytes % 4) % 4); }

}  // namespace

CBmpImage::CBmpImage(char* buffer, int32_t size) : buffer_(reinterpret_cast<uint8_t*>(buffer)), size_(size) {}

// Sets the size, depth and padding members that the pixel writers use later, then the header
// fields. A 5 x 2 image at 24 bits has 15-byte rows with 1 byte of padding, so 32 image bytes,
// pixels at 64 and a file size of 96. For grey, the offset also skips the colour table, which this
// method does not fill.
void CBmpImage::write_headers(int32_t width, int32_t height, int32_t bits, bool grey) {
    width_ = width;
    height_ = height;
    bits_per_pixel_ = bits;
    const int64_t row = int64_t(width) * bits / 8;
    row_padding_ = padding_of(row);
    grey_padding_ = padding_of(width);
    const int64_t image = (row + row_padding_) * height;
    pixel_offset_ = kHeaders + (grey ? kColourTableBytes : 0);
    // Clearing first matters because the fields at 8, 12, 40, 48 and 52 are not written below and
    // must read 0.
    std::memset(buffer_, 0, kHeaders);
    put32(buffer_ + 0, 0x4D42);
    put32(buffer_ + 4, pixel_offset_ + image);
    put32(buffer_ + 16, pixel_offset_);
    put32(buffer_ + 20, 44);
    put32(buffer_ + 24, width);
    put32(buffer_ + 28, height);
    put32(buffer_ + 32, 1);
    put32(buffer_ + 36, bits);
    put32(buffer_ + 44, image);
    put32(buffer_ + 56, grey ? 256 : 0);
    put32(buffer_ + 60, grey ? 256 : 0);
}

// Call this before the pixel writers, since they depend on rows_ and on the sizes set here.
// Nothing in the buffer changes when the answer is false.
bool CBmpImage::CreateBMP(CCodImage* image) {
    const bool grey = !image->Colour();
    int32_t bits = grey ? 8 : image->BitsPerPixel();
    // A palette image writes 3 bytes per pixel in colour.
    if (image->Kind() != 2 && image->Transform() == 100 && !grey) bits = 24;
    const int64_t row = int64_t(image->Width()) * bits / 8;
    // The same sum as in write_headers, in 64 bits and ahead of any write. A grey 5 x 2 image
    // needs 64 + 1024 + (5 + 3) * 2 = 1104 bytes.
    const int64_t need = kHeaders + (grey ? kColourTableBytes : 0) + (row + padding_of(row)) * image->Height();
    if (size_ < kHeaders || need > size_) return false;
    write_headers(image->Width(), image->Height(), bits, grey);
    if (grey) GeneratePalette();
    rows_ = buffer_ + pixel_offset_;
    return true;
}

// Each level below the top one halves both sides: with 3 levels, k = 1 shifts by 2, so a width of
// 640 becomes 160. k must not exceed the level count, or the shift turns negative. rows_ keeps its
// old value, so methods that write pixels through it need the other overload.
void CBmpImage::CreateBMP(CCodImage* image, int k) {
    const int shift = image->GetWaveletLevels() - k;
    const bool grey = !image->Colour();
    write_headers(image->Width() >> shift, image->Height() >> shift, grey ? 8 : image->BitsPerPixel(), grey);
}

// An identity table: entry v is (v, v, v, 0), so a grey pixel byte is its own palette index.
void CBmpImage::GeneratePalette() {
    uint8_t* table = buffer_ + kHeaders;
    for (int i = 0; i < 256; ++i) {
        table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = uint8_t(i);
        table[4 * i + 3] = 0;
    }
}

// Needs decoded planes and a successful CreateBMP. The planes are read with the padded width as
// stride while only width_ columns are written, which drops the columns added for the wavelet.
void CBmpImage::BandTransformation(CCodImage* image) {
    if (image->Colour()) {
        YiqToRgb(image);
        return;
    }
    const CYIQ& y = image->Plane(0);
    YToGray(y.Values(), rows_, image->PaddedWidth(), width_, height_, grey_padding_, y.Offset());
}

void CBmpImage::YiqToRgb(CCodImage* image) {
    const CYIQ &y = image->Plane(0), &i = image->Plane(1), &q = image->Plane(2);
    const int32_t stride = image->PaddedWidth();
    // Half-size chroma is tested before the transform, so such an image takes the quad path even
    // with transform 2. The integer path takes no Y offset because it adds its own bias.
    if (i.Shift() == 1 && q.Shift() == 1)
        YiqToRgbQuad(y.Values(), i.Values(), q.Values(), rows_, stride, width_, height_, row_padding_, y.Offset());
    else if (image->Transform() == 2)
        IntYiqToRgbFull(y.Values(), i.Values(), q.Values(), rows_, stride, width_, height_, row_padding_);
    else
        YiqToRgbFull(y.Values(), i.Values(), q.Values(), rows_, stride, width_, height_, row_padding_, y.Offset());
}

namespace {

// YIQ to RGB with factors scaled by 1024, stored blue, green, red. For y = 100, i = 10, q = 20,
// blue adds 23550 >> 10 = 22 and gives 122, green adds -16030 >> 10 = -16 and gives 84, red adds
// 22510 >> 10 = 21 and gives 121. The shift rounds down, for negative sums too.
inline void yiq_pixel(uint8_t* out, int32_t y, int32_t i, int32_t q) {
    out[0] = clamp_pixel(y + ((1744 * q - 1133 * i) >> 10));
    out[1] = clamp_pixel(y + ((-279 * i - 662 * q) >> 10));
    out[2] = clamp_pixel(y + ((979 * i + 636 * q) >> 10));
}

}  // namespace

void CBmpImage::YiqToRgbFull(const int16_t* y, const int16_t* i, const int16_t* q, uint8_t* rows, int32_t stride,
                             int32_t width, int32_t height, int32_t padding, int32_t offset) {
    uint8_t* out = rows;
    for (int32_t r = 0; r < height; ++r) {
        const size_t at = size_t(r) * size_t(stride);
        for (int32_t c = 0; c < width; ++c, out += 3) yiq_pixel(out, y[at + c] + offset, i[at + c], q[at + c]);
        std::memset(out, 0, size_t(padding));
        out += padding;
    }
}

void CBmpImage::YiqToRgbQuad(const int16_t* y, const int16_t* i, const int16_t* q, uint8_t* rows, int32_t stride,
                             int32_t width, int32_t height, int32_t padding, int32_t offset) {
    // The chroma stride is exact only for an even luma stride. For the wavelet transforms the
    // header parse accepts half-size chroma only with at least one level, which makes the padded
    // width even.
    const int32_t half = stride / 2;
    uint8_t* out = rows;
    for (int32_t r = 0; r < height; ++r) {
        const size_t at = size_t(r) * size_t(stride);
        // Each 2 x 2 block of pixels shares one chroma sample: with a stride of 8, the pixels at
        // rows 2 and 3, columns 4 and 5, all read index 1 * 4 + 2 = 6.
        const size_t chroma = size_t(r >> 1) * size_t(half);
        for (int32_t c = 0; c < width; ++c, out += 3)
            yiq_pixel(out, y[at + c] + offset, i[chroma + (c >> 1)], q[chroma + (c >> 1)]);
        std::memset(out, 0, size_t(padding));
        out += padding;
    }
}

void CBmpImage::IntYiqToRgbFull(const int16_t* y, const int16_t* i, const int16_t* q, uint8_t* rows,
                                int32_t stride, int32_t width, int32_t height, int32_t padding) {
    uint8_t* out = rows;
    for (int32_t r = 0; r < height; ++r) {
        const size_t at = size_t(r) * size_t(stride);
        for (int32_t c = 0; c < width; ++c, out += 3) {
            // The bias of 256 centres the result: all-zero planes give g = 256, then 128 for blue,
            // red and green.
            const int32_t g = 256 + y[at + c];
            const int32_t b = (g >> 1) + q[at + c];
            const int32_t red = (g >> 1) + i[at + c];
            out[0] = clamp_pixel(b);
            // Green comes from the unclamped blue and red; clamping those first would shift it.
            // With y = 0, i = 10, q = 20 they are 148 and 138, so green is 256 - 143 = 113.
            out[1] = clamp_pixel(g - ((b + red) >> 1));
            out[2] = clamp_pixel(red);
        }
        std::memset(out, 0, size_t(padding));
        out += padding;
    }
}

void CBmpImage::YToGray(const int16_t* y, uint8_t* rows, int32_t stride, int32_t width, int32_t height,
                        int32_t padding, int32_t offset) {
    uint8_t* out = rows;
    for (int32_t r = 0; r < height; ++r) {
        const size_t at = size_t(r) * size_t(stride);
        for (int32_t c = 0; c < width; ++c) *out++ = clamp_pixel(y[at + c] + offset);
        std::memset(out, 0, size_t(padding));
        out += padding;
    }
}

// A position of -1 from an earlier failure is refused here as well. The uint8_t output selects the
// decode that stores characters without centring them.
int32_t CBmpImage::byte_block(const char* data, int32_t end, int32_t pos, uint8_t* out, int32_t count, uint16_t n) {
    if (pos < 0 || pos > end) return -1;
    // A block may end before `count` characters, and the caller's buffer may be uninitialised or
    // hold the previous plane.
    std::memset(out, 0, size_t(count));
    const int32_t r = code_.Decode(data + pos, end - pos, out, count, n);
    // Decode answers relative to the data it was given, so `pos` is added back.
    return r < 0 ? -1 : pos + r;
}

// Handles three layouts: grey as one block, 8-bit colour as a palette followed by one block of
// indices, and 24-bit colour as three blocks, one per byte of the pixel. CreateBMP must have run
// first, and a failure can leave the bitmap partly written.
bool CBmpImage::losslessDecompress(CCodImage* image) {
    if (image->Kind() != 2) return false;
    const char* data = image->Stream();
    // The header's coded size can exceed the bytes present, so the smaller of the two bounds all
    // reads.
    const int32_t end = int32_t(std::min<int64_t>(image->CodedSize(), image->StreamLength()));
    const int32_t w = width_, h = height_;
    const size_t n = size_t(w) * size_t(h);
    std::unique_ptr<uint8_t[]> plane(new (std::nothrow) uint8_t[n]);
    if (!plane) return false;
    int32_t pos = image->DataStart();
    auto copy_rows = [&](uint8_t* dest, int32_t padding) {
        for (int32_t r = 0; r < h; ++r) {
            std::memcpy(dest, plane.get() + size_t(r) * w, size_t(w));
            std::memset(dest + w, 0, size_t(padding));
            dest += w + padding;
        }
    };
    if (!image->Colour()) {
        if (byte_block(data, end, pos, plane.get(), int32_t(n), 257) < 0) return false;
        copy_rows(rows_, grey_padding_);
        return true;
    }
    if (bits_per_pixel_ == 8) {
        // The palette starts with a 16-bit colour count, followed by 3 bytes per colour.
        if (int64_t(pos) + 2 > end) return false;
        const int32_t colours = tvx::load_le16(reinterpret_cast<const uint8_t*>(data + pos));
        // The bitmap has room for a 1,024-byte colour table and no more.
        if (colours > tvx::mediadecode::kMaxBytePlanePalette) return false;
        pos += 2;
        if (int64_t(pos) + 3 * colours > end) return false;
        uint8_t* table = buffer_ + kHeaders;
        for (int32_t c = 0; c < colours; ++c) {
            for (int b = 0; b < 3; ++b) table[4 * c + b] = uint8_t(data[pos + 3 * c + b]);
            table[4 * c + 3] = 0;
        }
        pos += 3 * colours;
        // CreateBMP wrote this header for a colour image without a table, so it is rebuilt with
        // the real colour count. The fields at 44 and 60 stay 0.
        std::memset(buffer_ + 20, 0, 44);
        put32(buffer_ + 20, 44);
        put32(buffer_ + 24, w);
        put32(buffer_ + 28, h);
        put32(buffer_ + 32, 1);
        put32(buffer_ + 36, 8);
        put32(buffer_ + 56, colours);
        // The table pushes the pixels back: 16 colours move the offset from 64 to 128 and add 64
        // to the file size. Both are increments, so this path must run once per CreateBMP, and
        // rows_ must be set after them.
        pixel_offset_ += 4 * colours;
        put32(buffer_ + 4, tvx::load_le32(buffer_ + 4) + 4 * uint32_t(colours));
        put32(buffer_ + 16, pixel_offset_);
        rows_ = buffer_ + pixel_offset_;
        if (byte_block(data, end, pos, plane.get(), int32_t(n), 257) < 0) return false;
        copy_rows(rows_, grey_padding_);
        return true;
    }
    if (bits_per_pixel_ != 24) return false;
    for (int b = 0; b < 3; ++b) {
        const int32_t from = pos;
        pos = byte_block(data, end, pos, plane.get(), int32_t(n), 257);
        if (pos < 0) return false;
        // The adjusted position is where the next block starts; byte_block checks its range before
        // reading.
        pos = CYIQ::InputEndOfBlock(data, from, end, pos);
        uint8_t* row = rows_;
        for (int32_t r = 0; r < h; ++r, row += 3 * w + row_padding_) {
            // Pass b fills byte b of every pixel, so the three planes interleave in place.
            for (int32_t c = 0; c < w; ++c) row[3 * c + b] = plane[size_t(r) * w + c];
            // The padding needs writing once, so the last pass does it.
            if (b == 2) std::memset(row + 3 * w, 0, size_t(row_padding_));
        }
    }
    return true;
}

bool CBmpImage::colorLossyDecompress(CCodImage* image) {
    const char* data = image->Stream();
    const int32_t end = int32_t(std::min<int64_t>(image->CodedSize(), image->StreamLength()));
    const int32_t w = width_, h = height_;
    const int levels = image->GetWaveletLevels();
    if (image->Kind() != 1) return false;
    // Here the depth field serves as the colour count, with 0 standing for 256. It comes from a
    // single byte, so it cannot exceed the local table.
    const int32_t colours = image->BitsPerPixel() == 0 ? 256 : image->BitsPerPixel();
    int32_t pos = image->DataStart();
    if (int64_t(pos) + 3 * colours > end) return false;
    uint8_t table[256][3];
    for (int32_t c = 0; c < colours; ++c)
        for (int b = 0; b < 3; ++b) table[c][b] = uint8_t(data[pos + 3 * c + b]);
    pos += 3 * colours;

    const int64_t size = int64_t((w + 3) / 4) * 4 * h;
    // Zero-filled, because a block may decode fewer indices than its count and the gap must still
    // hold valid ones.
    std::unique_ptr<uint8_t[]> index(new (std::nothrow) uint8_t[size_t(size)]());
    std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[size_t(size)]);
    if (!index || !work) return false;
    int64_t place = 0;
    for (int i = levels; i >= 0; --i) {
        if (int64_t(pos) + 4 > end) return false;
        const int64_t count = int32_t(tvx::load_le32(reinterpret_cast<const uint8_t*>(data + pos)));
        pos += 4;
        // Each level's indices must fit the index buffer where they are placed.
        if (count < 0 || place + count > size) return false;
        const int32_t from = pos;
        const int32_t r = code_.Decode(data + pos, end - pos, index.get() + place, int32_t(count), uint16_t(colours));
        if (r < 0) return false;
        const int32_t at = pos + r;
        int32_t found = -1;
        // The decoder's end position may be slightly off the "cod" mark that closes a block, so
        // nearby offsets are tried and the first match wins. If it answers 100 and the mark starts
        // at 99, d = -1 finds it and the next block begins at 102.
        for (int32_t d : {0, -1, -2, 1}) {
            const int64_t q = int64_t(at) + d;
            if (q < from || q + 3 > end) continue;
            if (data[q] == 'c' && data[q + 1] == 'o' && data[q + 2] == 'd') {
                found = int32_t(q + 3);
                break;
            }
        }
        if (found < 0) return false;
        pos = found;
        // Advances by the declared count, not by what was decoded, so that a short block does not
        // shift the later bands.
        place += count;
    }
    // Level sizes: w(j + 1) = w(j) - (w(j) >> 1), likewise for the height.
    int32_t ws[10], hs[10];
    ws[0] = w;
    hs[0] = h;
    for (int j = 0; j < levels; ++j) {
        ws[j + 1] = ws[j] - (ws[j] >> 1);
        hs[j + 1] = hs[j] - (hs[j] >> 1);
    }
    // Rebuilds from the coarsest level up. The front of the index buffer holds three bands: the
    // coarse image, the odd columns of the even rows, and the complete odd rows. For 5 x 3 they
    // take 3 * 2 + 2 * 2 + 5 * 1 = 15 indices, exactly the finer image. Bands behind that stay
    // untouched for the next pass.
    for (int j = levels - 1; j >= 0; --j) {
        const int32_t cw = ws[j + 1], ch = hs[j + 1], fw = ws[j], fh = hs[j];
        const int32_t odd_cols = fw / 2;
        const size_t total = size_t(fw) * size_t(fh);
        // The interleave writes over its own input, so it reads from a copy.
        std::memcpy(work.get(), index.get(), total);
        const uint8_t* coarse = work.get();
        const uint8_t* odd = coarse + size_t(ch) * cw;
        const uint8_t* full = odd + size_t(ch) * odd_cols;
        for (int32_t r = 0; r < fh; ++r) {
            uint8_t* out = index.get() + size_t(r) * fw;
            if (r % 2 == 0) {
                const uint8_t* cr = coarse + size_t(r / 2) * cw;
                const uint8_t* orow = odd + size_t(r / 2) * odd_cols;
                for (int32_t c = 0; c < fw; ++c) out[c] = c % 2 == 0 ? cr[c / 2] : orow[c / 2];
            } else {
                std::memcpy(out, full + size_t(r / 2) * fw, size_t(fw));
            }
        }
    }
    const bool colour = image->Colour();
    const int32_t padding = colour ? row_padding_ : grey_padding_;
    uint8_t* out = rows_;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* in = index.get() + size_t(r) * w;
        for (int32_t c = 0; c < w; ++c) {
            // An index beyond the palette falls back to entry 0: with 16 colours, index 20 reads
            // entry 0. A grey image uses only the first byte of the entry.
            const uint8_t* e = table[in[c] < colours ? in[c] : 0];
            if (colour) {
                *out++ = e[0];
                *out++ = e[1];
                *out++ = e[2];
            } else {
                *out++ = e[0];
            }
        }
        std::memset(out, 0, size_t(padding));
        out += padding;
    }
    return true;
}
