// The DCT block decoder: delta-coded shift bytes, run-packed coefficients in coefficient-major
// order, dequantisation, the inverse transform by even/odd halving, and the window.
#include "mediadecode/DctComp.h"

#include "mediadecode/Limits.h"
#include "mediadecode/SampleBlocks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

dctcomp::dctcomp() = default;
dctcomp::~dctcomp() { dctexit(); }

bool dctcomp::setbsize(uint32_t b) {
    if (b < 2 || b > tvx::mediadecode::kMaxDctSize || (b & (b - 1)) != 0) return false;
    if (b == b_) return true;
    b_ = b;
    dctinit();
    return true;
}

void dctcomp::dctinit() {
    if (b_ > built_) makedcttables();
    if (work_.size() < b_) {
        work_.resize(b_);
        spare_.resize(b_);
        coefficients_.resize(b_);
        values_.resize(b_);
    }
}

// The tables of size s hold the s / 2 factors 1 / (2 cos((2i + 1) pi / 2s)) that turn the odd
// coefficients' half-size transform back into their contribution; a size needs those of every
// smaller size too, so sizes are only ever added.
void dctcomp::makedcttables() {
    half_secant_.resize(b_ > 1 ? b_ - 1 : 0);
    for (uint32_t s = built_ ? 2 * built_ : 2; s <= b_; s *= 2) {
        for (uint32_t i = 0; i < s / 2; ++i)
            half_secant_[s / 2 - 1 + i] = 0.5 / std::cos(double(2 * i + 1) * std::numbers::pi / double(2 * s));
    }
    built_ = std::max(built_, b_);
}

void dctcomp::dctexit() {
    half_secant_ = {};
    work_ = {};
    spare_ = {};
    coefficients_ = {};
    values_ = {};
    packed_ = {};
    blockwise_ = {};
    window_table_ = {};
    built_ = 0;
    b_ = 0;
    window_b_ = 0;
}

// Unnormalised y[n] = sum of x[k] cos((2n + 1) k pi / 2n_) in place. The even coefficients form
// a half-size transform; the odd ones, each added to its lower odd neighbour, form another whose
// outputs times 1 / (2 cos((2i + 1) pi / 2n)) are their contribution, by
// 2 cos(t) cos((2j + 1) t) = cos(2jt) + cos((2j + 2)t).
void dctcomp::inverse(double* x, double* scratch, uint32_t n) const {
    if (n == 1) return;
    const uint32_t h = n / 2;
    for (uint32_t j = 0; j < h; ++j) {
        scratch[j] = x[2 * j];
        scratch[h + j] = x[2 * j + 1] + (j ? x[2 * j - 1] : 0.0);
    }
    inverse(scratch, x, h);
    inverse(scratch + h, x, h);
    const double* secant = half_secant_.data() + (h - 1);
    for (uint32_t i = 0; i < h; ++i) {
        const double even = scratch[i];
        const double odd = scratch[h + i] * secant[i];
        x[i] = even + odd;
        x[n - 1 - i] = even - odd;
    }
}

void dctcomp::idcttransform(const float* in, float* out) {
    for (uint32_t k = 0; k < b_; ++k) work_[k] = in[k];
    inverse(work_.data(), spare_.data(), b_);
    const double scale = std::sqrt(2.0 / double(b_));
    for (uint32_t n = 0; n < b_; ++n) out[n] = float(work_[n] * scale);
}

void dctcomp::dctunreorder(const short* packed, short* blockwise, uint32_t blocks) const {
    for (uint32_t k = 0; k < b_; ++k)
        for (uint32_t g = 0; g < blocks; ++g) blockwise[size_t(g) * b_ + k] = packed[size_t(k) * blocks + g];
}

void dctcomp::dequantize(const short* coefficients, const uint8_t* shifts, float* out) const {
    // A shift of up to 31 overflows 32 bits: the product is taken whole and clamped.
    for (uint32_t k = 0; k < b_; ++k) {
        const int64_t product = int64_t(coefficients[k]) * (int64_t(1) << (shifts[k] & 31));
        out[k] = float(std::clamp<int64_t>(product, INT32_MIN, INT32_MAX));
    }
}

void dctcomp::make_window() {
    if (window_table_.size() < b_) window_table_.resize(b_);
    for (uint32_t n = 0; n < b_; ++n) {
        const float angle = float(double(n) * std::numbers::pi / double(b_));
        const float s = std::sin(angle);
        window_table_[n] = (1.0f - window_fraction_) + window_fraction_ * (s * s);
    }
    window_b_ = b_;
    window_of_ = window_;
}

int dctcomp::dct1decompress(const uint8_t* block, uint32_t length, short* out, unsigned& complen, unsigned& datalen,
                            SampleBlockDecoder& blocks) {
    complen = getcomplen(block);
    datalen = getdatalen(block);
    const uint32_t samples = datalen;
    const uint8_t* payload = block + gethlen();
    const uint32_t available = length - gethlen();
    auto at = [&](uint32_t i) { return tvx::mediadecode::at(payload, available, i); };
    const uint32_t b = tvx::mediadecode::at32(payload, available, 4);
    const int w = int8_t(at(8));
    // W = 100 would make the divisor 0 at n = 0, and more makes it negative.
    if (!(at(0) & 1) || w < 0 || w > 99 || !setbsize(b)) {
        std::fill_n(out, samples, short(0));
        return -1;
    }
    window_ = w;
    window_fraction_ = float(w) / 100.0f;
    if (w != 0 && (window_b_ != b_ || window_of_ != w)) make_window();

    const uint32_t groups = samples / b_ + (samples % b_ != 0);
    const size_t total = size_t(groups) * b_;
    // Shift bytes, then at most a control byte and two bytes per coefficient.
    const size_t wanted = b_ + 3 * total;
    std::vector<uint8_t>& bytes = blocks.bytes_a();
    blocks.reserve_bytes(bytes, wanted);
    unsigned byte_complen = 0, byte_datalen = 0;
    const uint32_t start = std::min<uint32_t>(9, available);
    // Only the shift bytes need the zero fill: the coefficients come from the bytes the byte block
    // holds, and those it lacks are 0.
    blocks.decompress(payload + start, available - start, bytes.data(), uint32_t(wanted), byte_complen, byte_datalen,
                      b_);
    const uint32_t held = blocks.delivered();
    if (held <= b_) {
        std::fill_n(out, samples, short(0));
        return 0;
    }
    for (uint32_t k = 1; k < b_; ++k) bytes[k] = uint8_t(bytes[k] + bytes[k - 1]);
    if (packed_.size() < total) {
        packed_.resize(total);
        blockwise_.resize(total);
    }
    rleunpack(bytes.data() + b_, held - b_, packed_.data(), uint32_t(total));
    dctunreorder(packed_.data(), blockwise_.data(), groups);

    for (uint32_t g = 0; g < groups; ++g) {
        const short* coefficients = blockwise_.data() + size_t(g) * b_;
        const uint32_t first = g * b_;
        const uint32_t count = std::min(b_, samples - first);
        if (std::all_of(coefficients, coefficients + b_, [](short c) { return c == 0; })) {
            std::fill_n(out + first, count, short(0));
            continue;
        }
        dequantize(coefficients, bytes.data(), coefficients_.data());
        idcttransform(coefficients_.data(), values_.data());
        for (uint32_t n = 0; n < count; ++n) {
            float y = values_[n];
            if (w != 0) y /= window_table_[n];
            // Clamped as a float, so that no out-of-range value reaches the conversion.
            y = std::clamp(y, -32768.0f, 32767.0f);
            out[first + n] = short(int32_t(y));
        }
    }
    return 0;
}
