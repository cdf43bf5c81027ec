// The DCT state of the sample block codec: the transform size and window of the current DCT block,
// the tables of the fast inverse transform, and the decoder of a DCT block.
#pragma once

#include <cstdint>
#include <vector>

class SampleBlockDecoder;

class dctcomp {
public:
    dctcomp();
    ~dctcomp();
    dctcomp(const dctcomp&) = delete;
    dctcomp& operator=(const dctcomp&) = delete;

    // Makes `b` the transform size. The tables of every size up to the largest seen are kept, so
    // blocks that alternate sizes rebuild nothing. False for a size that is not a power of two
    // from 2 to the cap, or when memory runs out; the size is then unchanged.
    bool setbsize(uint32_t b);
    uint32_t bsize() const { return b_; }
    void dctinit();
    void makedcttables();
    void dctexit();

    // Decodes the DCT block at `block` (`length` bytes, header included) into its data length's
    // worth of samples at `out`; `blocks` decodes its byte block. Sets the counters from the
    // header. Answers 0, or -1 for a block that decodes as silence: flag bit 0 clear, a size or a
    // window strength out of range.
    int dct1decompress(const uint8_t* block, uint32_t length, short* out, unsigned& complen, unsigned& datalen,
                       SampleBlockDecoder& blocks);

    // y[n] = sqrt(2/B) * sum over k of X[k] cos((2n + 1) k pi / 2B), every coefficient weighted
    // alike, in O(B log B) time and O(B) memory.
    void idcttransform(const float* in, float* out);
    // One transform block's coefficients shifted left by their shift bytes, as floats.
    void dequantize(const short* coefficients, const uint8_t* shifts, float* out) const;
    // Coefficient-major to block-major order for `blocks` transform blocks.
    void dctunreorder(const short* packed, short* blockwise, uint32_t blocks) const;

private:
    void inverse(double* x, double* scratch, uint32_t n) const;
    void make_window();

    uint32_t b_ = 0;
    int window_ = 0;
    float window_fraction_ = 0.0f;
    uint32_t built_ = 0;              // the largest size the tables hold
    std::vector<double> half_secant_;  // size s: the s / 2 values 1 / (2 cos((2i + 1) pi / 2s)) at s / 2 - 1
    std::vector<double> work_, spare_;
    std::vector<float> coefficients_, values_;
    std::vector<short> packed_, blockwise_;
    std::vector<float> window_table_;  // the divisor of each output of the current size and strength
    uint32_t window_b_ = 0;
    int window_of_ = 0;
};
