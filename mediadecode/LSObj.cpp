// The progressive front end: header check, whole decode of the non-progressive kinds, level
// after level decoding of the others with enlarged previews, and the enlargement itself.
#include "mediadecode/LSObj.h"

#include "fileformat/io/Bytes.h"
#include "mediadecode/BmpImage.h"
#include "mediadecode/LsDecode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Turns coded still-image bytes that arrive piece by piece into 32-bit pixels, either in one go or
// as previews that sharpen level by level. CheckHeader parses the header once, checks the pixel
// buffer and, for level-by-level images, makes the work buffer that has to survive between calls.
// DecodeIncremental is the driver: it passes complete non-progressive images to Decode, and
// otherwise lets CLsDecode add levels to the planes in the work buffer before ZoomInterpolYiq
// enlarges the newest one to full size. counter_ carries the next level from call to call.
constexpr int32_t kBitmapHeaders = 64;
// A level counts as a preview when at most this many halvings separate it from the full image.
constexpr int32_t kPreviewHalvings = 4;
// A call stops after this many preview levels.
constexpr int32_t kPreviewsPerCall = 2;

// Nothing is masked, so each argument must already lie in 0..255 or it spills into the next
// channel.
uint32_t pack(uint32_t blue, uint32_t green, uint32_t red) { return blue | green << 8 | red << 16; }

// The 2x average of two packed words: per channel, half of each with the remainder dropped, plus
// one.
uint32_t average(uint32_t p, uint32_t q) { return (((p & 0xFEFEFEu) + (q & 0xFEFEFEu)) >> 1) + 0x010101u; }

uint32_t channel(uint32_t w, int c) { return (w >> (8 * c)) & 0xFF; }

// Per channel: from `from` toward `to`, t of k steps, truncated toward zero.
uint32_t ramp(uint32_t from, uint32_t to, int32_t t, int32_t k) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const int32_t a = int32_t(channel(from, c)), b = int32_t(channel(to, c));
        // From 10 to 21 with k = 4, t = 1 gives 10 + 11 / 4 = 12 and t = 4 gives exactly 21.
        // Results stay between the two ends, so they fit their byte.
        out |= uint32_t(a + (b - a) * t / k) << (8 * c);
    }
    return out;
}

// Per channel, bilinear between the corners d (0, 0), a (0, k), l (k, 0) and s (k, k).
uint32_t bilinear(uint32_t d, uint32_t a, uint32_t l, uint32_t s, int32_t u, int32_t v, int32_t k) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        // The four weights add up to k * k, so the quotient stays in 0..255. With k = 4 and u = v
        // = 2 each corner weighs 4 of 16, a plain mean; u = v = k yields s itself. At k = 512, the
        // largest used here, the sum still fits 32 bits.
        const int32_t sum = int32_t(channel(d, c)) * (k - u) * (k - v) + int32_t(channel(a, c)) * (k - u) * v +
                            int32_t(channel(l, c)) * u * (k - v) + int32_t(channel(s, c)) * u * v;
        out |= uint32_t(sum / (k * k)) << (8 * c);
    }
    return out;
}

}  // namespace

LSObj::LSObj(char* stream_buffer, char* pixel_buffer) : stream(stream_buffer), pixels(pixel_buffer) {}

LSObj::~LSObj() = default;

void LSObj::FreeDeleter::operator()(char* p) const noexcept { std::free(p); }

bool LSObj::make_work(int32_t size) {
    // ReserveWork is asked last, so an unusable size, such as a negative answer of the size query,
    // reserves nothing that would need releasing.
    if (size <= 0 || !ReserveWork(uint64_t(size))) return false;
    work_.reset(static_cast<char*>(std::calloc(size_t(size), 1)));
    if (!work_) {
        ReleaseWork();
        return false;
    }
    work_size_ = size;
    return true;
}

void LSObj::free_work() {
    // Released only while a buffer is held, which keeps ReserveWork and ReleaseWork paired when a
    // failure path calls this with nothing allocated.
    if (work_) ReleaseWork();
    work_.reset();
    work_size_ = 0;
}

// Success and failure are both remembered, so calling this before every decode step is cheap; only
// a shortage of bytes is tried again.
int32_t LSObj::CheckHeader() {
    if (parsed_) return 1;
    if (failed_) return -1;
    const int32_t avail = std::min(available, coded_length);
    // The header length sits in bytes 8 and 9, so ten bytes must be present before it can be read.
    if (avail <= 9) return 0;
    const int32_t header = int16_t(tvx::load_le16(reinterpret_cast<const uint8_t*>(stream + 8)));
    // A header shorter than its own fields, or longer than the buffer, never parses.
    if (header < 25 || header > coded_length) {
        failed_ = true;
        return -1;
    }
    if (avail < header) return 0;
    if (!image_.ReadFile(stream, avail) || image_.CodedSize() > coded_length) {
        failed_ = true;
        return -1;
    }
    width_ = uint16_t(image_.Width());
    height_ = uint16_t(image_.Height());
    coded_size_ = int32_t(image_.CodedSize());
    const bool own = pixels == nullptr;
    if (!own && (width_ != buffer_width || height_ != buffer_height)) {
        failed_ = true;
        return -1;
    }
    // The level decoder answers kNotLevelByLevel for these same kinds and transforms, so the two
    // tests must stay in step.
    progressive_ = !(image_.Kind() == 2 || image_.Kind() == 9 || image_.Transform() == 100 ||
                     image_.Transform() == 2);
    if (own) {
        own_pixels_.reset(new (std::nothrow) uint32_t[size_t(width_) * height_]());
        if (!own_pixels_) {
            failed_ = true;
            return -1;
        }
        pixels = reinterpret_cast<char*>(own_pixels_.get());
        buffer_width = width_;
        buffer_height = height_;
    }
    if (progressive_) {
        rows_.reset(new (std::nothrow) uint32_t[2 * size_t(width_) + 2]);
        // Made once and kept until the last level, because every level is decoded into the same
        // planes. This overload of the size query includes room for them.
        if (!rows_ || !make_work(CLsDecode::GetImageDataSize(stream, avail, 0))) {
            free_work();
            failed_ = true;
            return -1;
        }
        levels_ = image_.GetWaveletLevels();
        colour_ = image_.Colour();
        chroma_shift_ = colour_ ? image_.Plane(1).Shift() : 0;
        padded_width_ = image_.PaddedWidth();
        padded_height_ = image_.PaddedHeight();
    }
    parsed_ = true;
    return 1;
}

// Relies on a successful CheckHeader for coded_size_, width_ and the pixel buffer, and on the
// caller having seen all coded_size_ bytes arrive.
int32_t LSObj::Decode() {
    if (done_) return 0;
    if (!work_ && !make_work(CLsDecode::GetImageDataSize(stream, coded_size_))) return -1;
    const int32_t r = CLsDecode::DecodeMemory(stream, coded_size_, work_.get(), work_size_);
    if (r != 0) {
        free_work();
        return r;
    }
    const auto* bmp = reinterpret_cast<const uint8_t*>(work_.get());
    // The field offsets here and kBitmapHeaders must match the layout in which CBmpImage fills the
    // work buffer.
    const uint32_t offset = tvx::load_le32(bmp + 16);
    const int32_t width = int32_t(tvx::load_le32(bmp + 24)), height = int32_t(tvx::load_le32(bmp + 28));
    const int32_t bits = int32_t(tvx::load_le32(bmp + 36));
    const int32_t step = bits == 8 ? 1 : 3;
    // Rows are padded to four bytes: 5 pixels of 3 bytes take 15 + 1 = 16. The outer % 4 keeps a
    // row of 12 bytes at 12 instead of 16.
    const int32_t row_bytes = width * step + (4 - width * step % 4) % 4;
    auto* out = reinterpret_cast<uint32_t*>(pixels);
    const uint8_t* table = bmp + kBitmapHeaders;
    for (int32_t r0 = 0; r0 < height; ++r0) {
        const uint8_t* in = bmp + offset + size_t(r0) * row_bytes;
        uint32_t* o = out + size_t(r0) * width_;
        if (step == 3) {
            for (int32_t c = 0; c < width; ++c) o[c] = pack(in[3 * c], in[3 * c + 1], in[3 * c + 2]);
        } else {
            // Grey and palette rows go through the colour table behind the headers.
            for (int32_t c = 0; c < width; ++c) {
                const uint8_t* e = table + 4 * in[c];
                o[c] = pack(e[0], e[1], e[2]);
            }
        }
    }
    free_work();
    done_ = true;
    return 0;
}

int32_t LSObj::DecodeIncremental() {
    if (done_) return kComplete;
    const int32_t h = CheckHeader();
    if (h == 0) return kNeedBytes;
    if (h < 0) return kFailed;
    if (!progressive_) return std::min(available, coded_length) >= coded_size_ ? Decode() : kNeedBytes;
    // After a failed level parsed_ is still set and CheckHeader still answers 1, so the missing
    // work buffer is what makes later calls fail.
    if (!work_) return kFailed;
    int32_t r = kNeedBytes;
    int32_t previews = 0;
    for (;;) {
        // Each pass decodes one level and advances counter_ on success. Its answers are compared
        // with this class's own constants, so both sets must keep equal values.
        r = CLsDecode::DecodeMemory(stream, coded_length, work_.get(), work_size_, 0, std::min(available, coded_length),
                                    &counter_);
        // counter_ already points past the decoded level, hence the + 1. With levels_ = 5, level 0
        // is 5 halvings away and does not count; levels 1 and 2 do, and the loop stops there with
        // one enlargement, at b = 3.
        if ((r == kComplete || r == kPreview) && levels_ - counter_ + 1 <= kPreviewHalvings) ++previews;
        if (r == kNotLevelByLevel || r == kFailed) {
            free_work();
            failed_ = true;
            return r;
        }
        if (r == kNeedBytes || r == kComplete || previews == kPreviewsPerCall) break;
    }
    // Only kNeedBytes gets here, since a complete image has 0 halvings left and counts as a
    // preview. Levels decoded so far stay in the work buffer for the next call.
    if (previews == 0) return r;
    const int32_t b = levels_ - counter_ + 1;
    const auto* bmp = reinterpret_cast<const uint8_t*>(work_.get());
    const int32_t w = int32_t(tvx::load_le32(bmp + 24)), hh = int32_t(tvx::load_le32(bmp + 28));
    const auto* y = reinterpret_cast<const int16_t*>(work_.get() + kBitmapHeaders);
    // Counted in samples, not bytes. The chroma planes start at full-plane distances even when
    // their own rows are only half as long.
    const size_t plane = size_t(padded_width_) * size_t(padded_height_);
    const int16_t* i = colour_ ? y + plane : nullptr;
    const int16_t* q = colour_ ? y + 2 * plane : nullptr;
    const int32_t chroma_stride = chroma_shift_ ? padded_width_ / 2 : padded_width_;
    ZoomInterpolYiq(y, i, q, padded_width_, chroma_stride, reinterpret_cast<uint32_t*>(pixels), w, hh, b,
                    chroma_shift_);
    if (r == kComplete) {
        done_ = true;
        free_work();
        return kComplete;
    }
    // A preview was written: the caller refreshes and calls again, even when the levels behind it
    // still wait for bytes.
    return kPreview;
}

uint32_t LSObj::sample_colour(const int16_t* y, const int16_t* i, const int16_t* q, int32_t stride,
                              int32_t chroma_stride, int32_t r, int32_t c, int32_t b, int32_t s) const {
    // Luma is stored around zero and scaled up by 2^b at this level; the shift undoes the scale
    // and 128 restores the centre.
    const int32_t yy = (y[size_t(r) * stride + c] >> b) + 128;
    int32_t ii = 0, qq = 0;
    if (i && q) {
        if (s == 0) {
            ii = i[size_t(r) * stride + c] >> b;
            qq = q[size_t(r) * stride + c] >> b;
        } else if (b >= 1) {
            // A half-size chroma plane has as many samples as the luma plane below the last level.
            ii = i[size_t(r) * chroma_stride + c] >> (b - 1);
            qq = q[size_t(r) * chroma_stride + c] >> (b - 1);
        } else {
            // Each chroma sample serves a 2 x 2 group of pixels: row 5, column 7 reads chroma row
            // 2, column 3.
            ii = i[size_t(r >> 1) * chroma_stride + (c >> 1)];
            qq = q[size_t(r >> 1) * chroma_stride + (c >> 1)];
        }
    }
    // YIQ to RGB with factors in 1/1024 steps, blue first for pack. With yy = 128, ii = 100, qq =
    // 0 this gives blue 17, green 100, red 223. Strong chroma can leave 0..255, hence the clamp.
    return pack(clamp_pixel(yy + ((1744 * qq - 1133 * ii) >> 10)), clamp_pixel(yy + ((-279 * ii - 662 * qq) >> 10)),
                clamp_pixel(yy + ((979 * ii + 636 * qq) >> 10)));
}

void LSObj::ZoomInterpolYiq(const int16_t* y, const int16_t* i, const int16_t* q, int32_t stride,
                            int32_t chroma_stride, uint32_t* out, int32_t w, int32_t h, int32_t b, int32_t s) {
    const int32_t W = width_, H = height_;
    // The upper bound on b keeps K at 512 or less, which bilinear's 32-bit sums depend on. The
    // enlarged level must also fit width_ x height_, as the loops below do not clip.
    if (w <= 0 || h <= 0 || b < 0 || b > 9) return;
    const int32_t K = 1 << b;
    auto px = [&](int32_t r, int32_t c) -> uint32_t& { return out[size_t(r) * W + c]; };
    auto colour = [&](int32_t r, int32_t c) { return sample_colour(y, i, q, stride, chroma_stride, r, c, b, s); };
    if (b == 0) {
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c) px(r, c) = colour(r, c);
    } else if (b == 1) {
        uint32_t* prev = rows_.get();
        uint32_t* cur = prev + w;
        for (int32_t r = 0; r < h; ++r) {
            for (int32_t c = 0; c < w; ++c) cur[c] = colour(r, c);
            const int32_t odd = 2 * r + 1, even = 2 * r;
            for (int32_t c = 0; c < w; ++c) {
                // Samples land on odd rows and columns, and the even positions are averaged from
                // them: neighbours 100 and 200 put 50 + 100 + 1 = 151 between them.
                px(odd, 2 * c + 1) = cur[c];
                px(odd, 2 * c) = c > 0 ? average(cur[c - 1], cur[c]) : cur[0];
            }
            if (r == 0) {
                std::memcpy(&px(0, 0), &px(1, 0), sizeof(uint32_t) * size_t(2 * w));
            } else {
                for (int32_t c = 0; c < w; ++c) px(even, 2 * c + 1) = average(prev[c], cur[c]);
                px(even, 0) = px(even, 1);
                // Must follow the odd columns of this row, which it reads on both sides.
                for (int32_t c = 1; c < w; ++c) px(even, 2 * c) = average(px(even, 2 * c - 1), px(even, 2 * c + 1));
            }
            std::swap(prev, cur);
        }
    } else {
        for (int32_t bi = 0; bi < h; ++bi) {
            for (int32_t bj = 0; bj < w; ++bj) {
                // A block's sample ends up in its bottom right pixel, and later blocks read their
                // corners back from there. The blocks must therefore be written left to right, top
                // to bottom.
                const uint32_t sample = colour(bi, bj);
                const int32_t top = bi * K, left = bj * K;
                if (bi == 0 && bj == 0) {
                    for (int32_t u = 0; u < K; ++u)
                        for (int32_t v = 0; v < K; ++v) px(u, v) = sample;
                } else if (bi == 0) {
                    for (int32_t u = 0; u < K; ++u) {
                        const uint32_t from = px(u, left - 1);
                        // With K = 4, a left neighbour of 100 and a sample of 200 give 125, 150,
                        // 175, 200.
                        for (int32_t t = 1; t <= K; ++t) px(u, left + t - 1) = ramp(from, sample, t, K);
                    }
                } else if (bj == 0) {
                    for (int32_t v = 0; v < K; ++v) {
                        const uint32_t from = px(top - 1, v);
                        for (int32_t t = 1; t <= K; ++t) px(top + t - 1, v) = ramp(from, sample, t, K);
                    }
                } else {
                    // These are the samples of the diagonal, upper and left blocks. They lie just
                    // outside this block or on its border, so they are copied before the loop
                    // overwrites pixels.
                    const uint32_t d = px(top - 1, left - 1), a = px(top - 1, left + K - 1),
                                   l = px(top + K - 1, left - 1);
                    for (int32_t u = 1; u <= K; ++u)
                        for (int32_t v = 1; v <= K; ++v) px(top + u - 1, left + v - 1) = bilinear(d, a, l, sample, u, v, K);
                }
            }
        }
    }
    // Columns right of the enlarged level and rows below it repeat the last written ones.
    const int32_t cols = std::min(w * K, W), rows = std::min(h * K, H);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = cols; c < W; ++c) px(r, c) = px(r, cols - 1);
    // Runs after the columns are filled, because it copies whole rows including their right
    // margin.
    for (int32_t r = rows; r < H; ++r) std::memcpy(&px(r, 0), &px(rows - 1, 0), sizeof(uint32_t) * size_t(W));
}
