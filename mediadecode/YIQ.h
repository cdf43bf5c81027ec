// One plane of a wavelet still image (Y, I or Q): 16-bit values filled level by level from
// arithmetic-coded subband blocks with zerotrees, and turned back into samples by the lossy or the
// integer inverse wavelet.
#pragma once

#include "mediadecode/Code.h"

#include <cstdint>
#include <memory>

class CYIQ : public CCode {
public:
    CYIQ();
    ~CYIQ();

    // The 2-byte plane header: detail-free levels D, then the plane's shift. Returns 2.
    int ReadFile(const char* header);
    // The image's padded size and levels: the plane gets its own zeroed buffer, or lives in the
    // caller's (neither allocated nor cleared: progressive decoding refines it level after level).
    // False when memory is short.
    bool InitDecompress(int32_t padded_width, int32_t padded_height, int32_t levels);
    bool InitDecompress(int32_t padded_width, int32_t padded_height, int32_t levels, int16_t* values);

    // Level k of the plane from offset `pos` of `data`, whose blocks must end before `end`:
    // answers the offset behind the level's blocks, or -1 when a block fails. The two differ only
    // in the reconstruction.
    int32_t Decompress(const char* data, int32_t end, int32_t pos, int32_t k, char kind);
    int32_t DecompressLossLess(const char* data, int32_t end, int32_t pos, int32_t k, char kind);
    // One block of level k, band b (band 0 at level 0 is the low band).
    int32_t DecompressBlock(const char* data, int32_t end, int32_t pos, int32_t k, int band, char kind);
    // The offset behind the "cod" marker near `pos` (searched at +0, -1 to -4 and +1, never before
    // `from` nor across `end`), or `pos` itself when there is none.
    static int32_t InputEndOfBlock(const char* data, int32_t from, int32_t end, int32_t pos);
    // Place a band's `count` symbols (symbols beyond them read as 0).
    void DataRearr(const int8_t* symbols, int32_t count, int32_t k, int band);
    void DataRearr(const int16_t* symbols, int32_t count, int32_t k, int band);
    // Fills the finer squares under a zerotree root at (y, x) of the band whose quadrant origin
    // in level k is (r, c) with the current marker.
    void SetUpZeroTree(int32_t y, int32_t x, int32_t k, int32_t r, int32_t c);
    // Rebuild level k's region (full when it had detail bands, from the low band otherwise).
    void WaveletReconstruction(int32_t k);
    void IntWaveletReconstruction(int32_t k);
    void EndDecompress();

    // The four reconstructions of an R x C region (R and C at least 4) with the given row stride;
    // `line` holds at least max(R, C) values.
    static void WaveletReconsT(int16_t* v, int32_t rows, int32_t cols, int32_t stride, int32_t* line);
    static void WaveletReconsTFast(int16_t* v, int32_t rows, int32_t cols, int32_t stride, int32_t* line);
    static void IntWaveletReconsT(int16_t* v, int32_t rows, int32_t cols, int32_t stride, int32_t* line);
    static void IntWaveletReconsTFast(int16_t* v, int32_t rows, int32_t cols, int32_t stride, int32_t* line);

    int16_t* Values() const { return values_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Shift() const { return shift_; }
    int32_t Levels() const { return levels_; }
    int32_t DetailFree() const { return detail_free_; }
    int32_t Offset() const { return offset_; }
    // The block header values of (level k, band b).
    int16_t TableA(int32_t k, int b) const { return a_[table_index(k, b)]; }
    int16_t TableB(int32_t k, int b) const { return b_[table_index(k, b)]; }
    int16_t TableC(int32_t k, int b) const { return c_[table_index(k, b)]; }

private:
    static constexpr int kTableEntries = 30;  // (levels + 1) x 3 for at most nine levels
    int table_index(int32_t k, int b) const { return k == 0 ? 3 * levels_ : (levels_ - k) * 3 + b; }
    bool has_details(int32_t k) const { return k >= 1 && k <= levels_ - detail_free_; }
    // Band b's quadrant of level k: origin and size.
    void band_geometry(int32_t k, int band, int32_t& r, int32_t& c, int32_t& rows, int32_t& cols) const;
    bool prepare(int32_t padded_width, int32_t padded_height, int32_t levels);
    // The walk shared by both symbol sizes: `value` maps a symbol to the stored value.
    template <class Symbol, class Value>
    void place(const Symbol* symbols, int32_t count, int32_t k, int band, bool silent_when_c_is_0, Value value);
    template <bool Integer>
    int32_t decompress(const char* data, int32_t end, int32_t pos, int32_t k, char kind);

    int16_t* values_ = nullptr;
    int16_t offset_ = 128;
    int16_t shift_ = 0;
    std::unique_ptr<int16_t[]> own_;
    int32_t width_ = 0, height_ = 0;
    int32_t levels_ = 0;
    int32_t detail_free_ = 0;
    int16_t c_[kTableEntries] = {}, b_[kTableEntries] = {}, a_[kTableEntries] = {};
    int32_t marker_ = -126;
    // Scratch of one decode: a band's symbols and one row or column of a reconstruction.
    std::unique_ptr<int16_t[]> symbols_;
    int32_t symbol_capacity_ = 0;
    std::unique_ptr<int32_t[]> line_;
};
