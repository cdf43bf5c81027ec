// Plane decoding: blocks, symbol placement with dequantisation and zerotrees, and the four
// inverse wavelets, all on 16-bit values with arithmetic right shifts.
#include "mediadecode/YIQ.h"

#include "fileformat/io/Bytes.h"
#include "mediadecode/Limits.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Marks for cells covered by a zerotree. SetUpZeroTree writes the mark into finer bands and place
// looks for it when it reaches them, so a mark is found only if the finer block selects the same
// marker as the coarser one.
constexpr int32_t kMarker8 = -126;
constexpr int32_t kMarker16 = 16383;

int16_t s16(int32_t v) { return int16_t(uint16_t(uint32_t(v))); }

}  // namespace

CYIQ::CYIQ() = default;
CYIQ::~CYIQ() = default;

// Takes 2 bytes from the header, which the caller must have at hand, and answers how many it took.
// It has to run before InitDecompress, whose plane size and level count depend on `shift_`.
int CYIQ::ReadFile(const char* header) {
    detail_free_ = uint8_t(header[0]);
    shift_ = uint8_t(header[1]);
    return 2;
}

// Each step of `shift_` halves the plane and removes one level: 640 x 480 with 5 levels and a
// shift of 1 becomes 320 x 240 with 4. A symbol buffer that is already large enough is reused.
bool CYIQ::prepare(int32_t padded_width, int32_t padded_height, int32_t levels) {
    width_ = padded_width >> shift_;
    height_ = padded_height >> shift_;
    levels_ = levels - shift_;
    const int64_t n = int64_t(width_) * height_;
    if (n > symbol_capacity_) {
        symbols_.reset(new (std::nothrow) int16_t[size_t(n)]);
        if (!symbols_) {
            symbol_capacity_ = 0;
            return false;
        }
        symbol_capacity_ = int32_t(n);
    }
    line_.reset(new (std::nothrow) int32_t[size_t(std::max(width_, height_)) + 1]);
    return line_ != nullptr;
}

bool CYIQ::InitDecompress(int32_t padded_width, int32_t padded_height, int32_t levels) {
    if (!prepare(padded_width, padded_height, levels)) return false;
    // The plane starts at 0 because place compares a cell with the marker before anything has been
    // decoded into it.
    own_.reset(new (std::nothrow) int16_t[size_t(width_) * size_t(height_)]());
    values_ = own_.get();
    return values_ != nullptr;
}

// The caller keeps ownership of `values`, which must hold width_ x height_ cells and is neither
// cleared nor freed here.
bool CYIQ::InitDecompress(int32_t padded_width, int32_t padded_height, int32_t levels, int16_t* values) {
    own_.reset();
    values_ = values;
    return prepare(padded_width, padded_height, levels);
}

void CYIQ::EndDecompress() {
    own_.reset();
    values_ = nullptr;
    symbols_.reset();
    symbol_capacity_ = 0;
    line_.reset();
}

// Level k covers the top-left R x C region, and bands 0, 1 and 2 are its bottom-left, top-right
// and bottom-right quarters. For a 64 x 64 plane with 3 levels, level 0 is 8 x 8, and level 1 is a
// 16 x 16 region whose band 0 starts at row 8, column 0.
void CYIQ::band_geometry(int32_t k, int band, int32_t& r, int32_t& c, int32_t& rows, int32_t& cols) const {
    if (k == 0) {
        r = c = 0;
        rows = height_ >> levels_;
        cols = width_ >> levels_;
        return;
    }
    const int32_t R = height_ >> (levels_ - k), C = width_ >> (levels_ - k);
    rows = R / 2;
    cols = C / 2;
    r = band == 1 ? 0 : R / 2;
    c = band == 0 ? 0 : C / 2;
}

// Handles one level and answers where the next block starts, or -1. Levels must come in rising
// order from 0, because a reconstruction takes the previous level's region as its low half. A
// level without details reads no bytes but is still rebuilt.
template <bool Integer>
int32_t CYIQ::decompress(const char* data, int32_t end, int32_t pos, int32_t k, char kind) {
    if (k > levels_) return pos;
    if (k == 0) return DecompressBlock(data, end, pos, 0, 0, kind);
    const bool details = has_details(k);
    if (details) {
        for (int band = 0; band < 3 && pos >= 0; ++band) pos = DecompressBlock(data, end, pos, k, band, kind);
        if (pos < 0) return -1;
    }
    int16_t* v = values_;
    const int32_t R = height_ >> (levels_ - k), C = width_ >> (levels_ - k);
    // Every reconstruction reads two samples of each half: regions need 4 rows and columns.
    if (R < 4 || C < 4) return -1;
    if (Integer)
        (details ? IntWaveletReconsT : IntWaveletReconsTFast)(v, R, C, width_, line_.get());
    else
        (details ? WaveletReconsT : WaveletReconsTFast)(v, R, C, width_, line_.get());
    return pos;
}

int32_t CYIQ::Decompress(const char* data, int32_t end, int32_t pos, int32_t k, char kind) {
    return decompress<false>(data, end, pos, k, kind);
}

int32_t CYIQ::DecompressLossLess(const char* data, int32_t end, int32_t pos, int32_t k, char kind) {
    return decompress<true>(data, end, pos, k, kind);
}

void CYIQ::WaveletReconstruction(int32_t k) {
    const int32_t R = height_ >> (levels_ - k), C = width_ >> (levels_ - k);
    (has_details(k) ? WaveletReconsT : WaveletReconsTFast)(values_, R, C, width_, line_.get());
}

void CYIQ::IntWaveletReconstruction(int32_t k) {
    const int32_t R = height_ >> (levels_ - k), C = width_ >> (levels_ - k);
    (has_details(k) ? IntWaveletReconsT : IntWaveletReconsTFast)(values_, R, C, width_, line_.get());
}

// Looks for the letters `cod` at the position, then up to 4 bytes before it, then 1 after, and
// answers the place behind them: found at 98 with `pos` 100, that is 101. Without a match `pos`
// stands. `from` keeps the search out of the bytes before the coded symbols.
int32_t CYIQ::InputEndOfBlock(const char* data, int32_t from, int32_t end, int32_t pos) {
    static constexpr int32_t kTries[] = {0, -1, -2, -3, -4, 1};
    for (int32_t d : kTries) {
        const int64_t q = int64_t(pos) + d;
        if (q < from || q + 3 > end) continue;
        if (data[q] == 'c' && data[q + 1] == 'o' && data[q + 2] == 'd') return int32_t(q + 3);
    }
    return pos;
}

// A block is 6 bytes of A, B and C followed by coded symbols, 16-bit for kind 3 and 8-bit for
// kinds 1 and 5. Whatever is refused answers -1 before the plane is touched.
int32_t CYIQ::DecompressBlock(const char* data, int32_t end, int32_t pos, int32_t k, int band, char kind) {
    if (pos < 0 || int64_t(pos) + 6 > end || !values_) return -1;
    const auto* p = reinterpret_cast<const uint8_t*>(data + pos);
    const int16_t a = int16_t(tvx::load_le16(p)), b = int16_t(tvx::load_le16(p + 2)),
                  c = int16_t(tvx::load_le16(p + 4));
    if (c < 0) return -1;
    // The zerotree symbol C + 1 exists only where finer detail levels follow.
    const bool zerotree = k >= 1 && k < levels_ - detail_free_;
    // The alphabet is -C to C, plus the zerotree symbol where allowed: C = 10 gives 21 or 22
    // symbols.
    const int32_t n = 2 * int32_t(c) + (zerotree ? 2 : 1);
    if (n > tvx::mediadecode::kMaxCodeCharacters) return -1;
    const bool wide = kind == 3;
    if (!wide && (kind != 1 && kind != 5)) return -1;
    // 8-bit symbols must hold every value up to the zerotree symbol without wrapping.
    if (!wide && (zerotree ? c > 126 : c > 127)) return -1;
    const int idx = table_index(k, band);
    a_[idx] = a;
    b_[idx] = b;
    c_[idx] = c;

    const int32_t start = pos + 6;
    const char* coded = data + start;
    const int32_t length = end - start;
    int32_t r;
    if (wide) {
        r = CCode::Decode(coded, length, reinterpret_cast<short*>(symbols_.get()), symbol_capacity_,
                          uint16_t(n));
    } else {
        char* out = reinterpret_cast<char*>(symbols_.get());
        r = kind == 1 ? CCode::Decode(coded, length, out, symbol_capacity_, uint16_t(n))
                      : CCode::DecodeFixed(coded, length, out, symbol_capacity_, uint16_t(n));
    }
    if (r < 0) return -1;
    const int32_t next = InputEndOfBlock(data, start, end, start + r);
    if (wide) {
        marker_ = kMarker16;
        DataRearr(symbols_.get(), Written(), k, band);
    } else {
        marker_ = kMarker8;
        DataRearr(reinterpret_cast<const int8_t*>(symbols_.get()), Written(), k, band);
    }
    return next;
}

void CYIQ::SetUpZeroTree(int32_t y, int32_t x, int32_t k, int32_t r, int32_t c) {
    const int16_t mark = s16(marker_);
    for (int32_t j = k + 1; j <= levels_ - detail_free_; ++j) {
        // The same place in a finer band is a square whose side doubles per level, and scaling the
        // band's origin along with the cell lands in the matching band. At level 1 with band 0
        // starting at row 8, cell (2, 3) marks rows 20 to 21 and columns 6 to 7 of level 2.
        const int32_t side = 1 << (j - k);
        const int64_t top = int64_t(side) * (y + r), left = int64_t(side) * (x + c);
        // Squares are clipped to the plane.
        if (top >= height_ || left >= width_) continue;
        const int32_t rows = int32_t(std::min<int64_t>(side, height_ - top));
        const int32_t cols = int32_t(std::min<int64_t>(side, width_ - left));
        for (int32_t i = 0; i < rows; ++i) {
            int16_t* row = values_ + (top + i) * width_ + left;
            std::fill(row, row + cols, mark);
        }
    }
}

namespace {

// v x A / C and v x B / -C in 64 bits, truncated toward zero, taken to 16 bits; 0 when C is 0.
int16_t dequantise(int32_t v, int32_t a, int32_t b, int32_t c) {
    // A is the value of symbol C and B that of symbol -C. With A = 100, B = -90 and C = 10, symbol
    // 3 gives 300 / 10 = 30 and symbol -3 gives 270 / -10 = -27.
    if (v == 0 || c == 0) return 0;
    return v > 0 ? s16(int32_t(int64_t(v) * a / c)) : s16(int32_t(int64_t(v) * b / -int64_t(c)));
}

}  // namespace

template <class Symbol, class Value>
void CYIQ::place(const Symbol* symbols, int32_t count, int32_t k, int band, bool silent_when_c_is_0, Value value) {
    const int32_t c = c_[table_index(k, band)];
    int32_t r0, c0, rows, cols;
    band_geometry(k, band, r0, c0, rows, cols);
    int32_t taken = 0;
    // Symbols missing at the end read as 0, so a short block still fills its band.
    auto next = [&]() -> int32_t { return taken < count ? symbols[taken++] : (++taken, 0); };
    if (k == 0) {
        for (int32_t y = 0; y < rows; ++y) {
            int16_t* row = values_ + y * width_;
            for (int32_t x = 0; x < cols; ++x) row[x] = value(next());
        }
        return;
    }
    // With C = 0 no symbols are taken, but the band is still cleared, which also removes marks a
    // coarser tree left there before the wavelet reads them.
    if (silent_when_c_is_0 && c == 0) {
        for (int32_t y = 0; y < rows; ++y) std::fill_n(values_ + (r0 + y) * width_ + c0, cols, int16_t(0));
        return;
    }
    const int16_t mark = s16(marker_);
    for (int32_t y = 0; y < rows; ++y) {
        int16_t* row = values_ + (r0 + y) * width_ + c0;
        for (int32_t x = 0; x < cols; ++x) {
            // A marked cell uses up no symbol. Its own finer squares need no new marks, since
            // SetUpZeroTree marked the finer levels in one go.
            if (row[x] == mark) {
                row[x] = 0;
                continue;
            }
            const int32_t v = next();
            if (v == c + 1) {
                row[x] = 0;
                SetUpZeroTree(y, x, k, r0, c0);
            } else {
                row[x] = value(v);
            }
        }
    }
}

void CYIQ::DataRearr(const int8_t* symbols, int32_t count, int32_t k, int band) {
    const int idx = table_index(k, band);
    const int32_t a = a_[idx], b = b_[idx], c = c_[idx];
    place(symbols, count, k, band, true, [a, b, c](int32_t v) { return dequantise(v, a, b, c); });
}

// 16-bit symbols are the values themselves, and a band with C = 0 is walked like any other.
void CYIQ::DataRearr(const int16_t* symbols, int32_t count, int32_t k, int band) {
    place(symbols, count, k, band, false, [](int32_t v) { return s16(v); });
}

// ---- inverse wavelets ----
// Each pass copies one column or row into `line` (its first half s, its second half d) and writes
// the rebuilt samples back; later steps read earlier results back as the 16-bit values they were
// stored as.

void CYIQ::WaveletReconsT(int16_t* v, int32_t R, int32_t C, int32_t stride, int32_t* line) {
    const int32_t f = R / 2, K = C / 2;
    // Columns come before rows, and `line` holds the inputs because the outputs overwrite them.
    // Odd samples are built before the even ones that average them: s[0] = 10, d[0] = 2 and d[1] =
    // 1 give x(1) = 12 and x(0) = 12 - 8 = 4.
    for (int32_t j = 0; j < C; ++j) {
        int16_t* col = v + j;
        auto x = [&](int32_t i) -> int16_t& { return col[int64_t(i) * stride]; };
        for (int32_t i = 0; i < R; ++i) line[i] = x(i);
        const int32_t* s = line;
        const int32_t* d = line + f;
        x(1) = s16(s[0] + ((d[0] + d[1] + 1) >> 1));
        x(0) = s16(x(1) - 4 * d[0]);
        x(2 * f - 1) = s16(s[f - 1] + ((d[f - 1] + 1) >> 1));
        // The left neighbour is not built yet, so this sample comes from s and d directly. The
        // loop below stops at f - 2, as d[i + 1] would otherwise lie past the second half.
        x(2 * f - 2) = s16(((d[f - 2] + 2 * s[f - 2] + 2 * s[f - 1] - 2 * d[f - 1] + 2) >> 2) - d[f - 1]);
        for (int32_t i = 1; i <= f - 2; ++i) {
            x(2 * i + 1) = s16(s[i] + ((d[i] + d[i + 1] + 1) >> 1));
            x(2 * i) = s16(((x(2 * i - 1) + x(2 * i + 1) + 1) >> 1) - 2 * d[i]);
        }
    }
    for (int32_t i = 0; i < R; ++i) {
        int16_t* y = v + int64_t(i) * stride;
        for (int32_t j = 0; j < C; ++j) line[j] = y[j];
        const int32_t* s = line;
        const int32_t* d = line + K;
        // The row pass also halves the scale: s[0] = 20 with d at 0 gives 42 >> 2 = 10.
        y[1] = s16((2 * s[0] + d[0] + d[1] + 2) >> 2);
        y[0] = s16(y[1] - 2 * d[0]);
        y[2 * K - 1] = s16((2 * s[K - 1] + d[K - 1] + 2) >> 2);
        y[2 * K - 2] = s16(((d[K - 2] + 2 * (s[K - 1] + s[K - 2] + d[K - 1]) + 4) >> 3) - d[K - 1]);
        for (int32_t k = 1; k <= K - 2; ++k) {
            y[2 * k + 1] = s16((2 * s[k] + d[k] + d[k + 1] + 2) >> 2);
            y[2 * k] = s16(((y[2 * k - 1] + y[2 * k + 1] + 1) >> 1) - d[k]);
        }
    }
}

// For a level without details: only the top-left quarter is read, and whatever the other three
// hold is overwritten. The column pass covers just the left half, since the row pass then fills
// the full width.
void CYIQ::WaveletReconsTFast(int16_t* v, int32_t R, int32_t C, int32_t stride, int32_t* line) {
    const int32_t f = R / 2, K = C / 2;
    for (int32_t j = 0; j < K; ++j) {
        int16_t* col = v + j;
        auto x = [&](int32_t i) -> int16_t& { return col[int64_t(i) * stride]; };
        for (int32_t i = 0; i < f; ++i) line[i] = x(i);
        const int32_t* s = line;
        x(0) = x(1) = s16(s[0]);
        for (int32_t i = 0; i <= f - 3; ++i) {
            x(2 * i + 2) = s16((s[i] + s[i + 1] + 1) >> 1);
            x(2 * i + 3) = s16(s[i + 1]);
        }
        x(2 * f - 2) = s16((s[f - 2] + s[f - 1] + 1) >> 1);
        x(2 * f - 1) = s16(s[f - 1]);
    }
    for (int32_t i = 0; i < R; ++i) {
        int16_t* y = v + int64_t(i) * stride;
        for (int32_t j = 0; j < K; ++j) line[j] = y[j];
        const int32_t* s = line;
        y[0] = y[1] = s16((s[0] + 1) >> 1);
        for (int32_t k = 1; k <= K - 2; ++k) {
            y[2 * k] = s16((s[k - 1] + s[k] + 3) >> 2);
            y[2 * k + 1] = s16((s[k] + 1) >> 1);
        }
        y[2 * K - 2] = s16((s[K - 2] + s[K - 1] + 2) >> 2);
        y[2 * K - 1] = s16((s[K - 1] + 1) >> 1);
    }
}

// Rows come before columns here, the reverse of WaveletReconsT, and even samples before the odd
// ones that average them. In a row, s = 10, 14 and d = 3, 1 give y[0] = 12, y[2] = 15 and y[1] =
// 14 - 3 = 11.
void CYIQ::IntWaveletReconsT(int16_t* v, int32_t R, int32_t C, int32_t stride, int32_t* line) {
    const int32_t f = R / 2, K = C / 2;
    for (int32_t i = 0; i < R; ++i) {
        int16_t* y = v + int64_t(i) * stride;
        for (int32_t j = 0; j < C; ++j) line[j] = y[j];
        const int32_t* s = line;
        const int32_t* d = line + K;
        y[0] = s16(s[0] + ((d[0] + 1) >> 1));
        for (int32_t k = 0; k <= K - 2; ++k) {
            y[2 * k + 2] = s16(s[k + 1] + ((d[k] + d[k + 1] + 2) >> 2));
            y[2 * k + 1] = s16(((y[2 * k] + y[2 * k + 2] + 1) >> 1) - d[k]);
        }
        y[2 * K - 1] = s16(y[2 * K - 2] - d[K - 1]);
    }
    for (int32_t j = 0; j < C; ++j) {
        int16_t* col = v + j;
        auto x = [&](int32_t i) -> int16_t& { return col[int64_t(i) * stride]; };
        for (int32_t i = 0; i < R; ++i) line[i] = x(i);
        const int32_t* s = line;
        const int32_t* d = line + f;
        // The column pass rounds differently from the row pass, so the two cannot share formulas
        // or change places: s[0] = 10 and d[0] = 3 give 11 here but 12 in a row.
        x(0) = s16(s[0] + (d[0] >> 1));
        for (int32_t l = 1; l <= f - 1; ++l) {
            x(2 * l) = s16(s[l] + ((d[l - 1] + d[l] + 1) >> 2));
            x(2 * l - 1) = s16(((x(2 * l) + x(2 * l - 2)) >> 1) - d[l - 1]);
        }
        x(R - 1) = s16(x(R - 2) - d[f - 1]);
    }
}

void CYIQ::IntWaveletReconsTFast(int16_t* v, int32_t R, int32_t C, int32_t stride, int32_t* line) {
    const int32_t f = R / 2, K = C / 2;
    for (int32_t i = 0; i < f; ++i) {
        int16_t* y = v + int64_t(i) * stride;
        for (int32_t j = 0; j < K; ++j) line[j] = y[j];
        for (int32_t k = 0; k < K; ++k) y[2 * k] = s16(line[k]);
        for (int32_t k = 0; k <= K - 2; ++k) y[2 * k + 1] = s16((y[2 * k] + y[2 * k + 2] + 1) >> 1);
        y[C - 1] = y[C - 2];
    }
    // The row pass filled just the top half of the rows; this pass spreads them over the full
    // height, again from a copy because x(2 * l) overwrites values still to be moved.
    for (int32_t j = 0; j < C; ++j) {
        int16_t* col = v + j;
        auto x = [&](int32_t i) -> int16_t& { return col[int64_t(i) * stride]; };
        for (int32_t l = 0; l < f; ++l) line[l] = x(l);
        for (int32_t l = 0; l < f; ++l) x(2 * l) = s16(line[l]);
        for (int32_t l = 1; l <= f - 1; ++l) x(2 * l - 1) = s16((x(2 * l - 2) + x(2 * l) + 1) >> 1);
        x(R - 1) = x(R - 2);
    }
}
