// The progressive row reader shared by the 24-bit and the 32-bit planar formats: row-delta
// decoding, the stream state machine and the change cadence while rows arrive.
#pragma once

#include "scene/textures/Texture.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTvx_HunkFile;
class CTvx_Texture;

namespace tvx::scene {

class RowStream {
public:
    enum class Layout {
        Packed24,  // per texel B, G, R
        Planar32,  // per row all B, then all G, all R, all A
    };
    explicit RowStream(Layout layout) : layout_(layout) {}

    // One call of the stream machine over `unread` buffered bytes of `file`: consumes whole items
    // only and leaves partial ones for the next call. Answers true (it always wants more).
    bool Stream(CTvx_Texture& texture, CTvx_HunkFile* file, int32_t unread, bool last);

    // The pieces a one-piece load uses.
    uint32_t RowBytes(uint32_t width) const { return (layout_ == Layout::Packed24 ? 3u : 4u) * width; }
    // Starts a width x height picture: the texture keeps no texels until enough rows have come
    // (see PutRow); the row buffers are made. False when they cannot be. A stream shows its
    // texels while rows still arrive, so rows not yet come must read 0 from the start; a one-piece
    // load (`one_piece`) writes every row before anything can draw the texture, and only the rows
    // a reader error leaves unread are set to 0, by Finish.
    bool Begin(CTvx_Texture& texture, uint32_t width, uint32_t height, bool one_piece = false);
    // Ends the rows and frees the row buffers. Rows that never came are 0; but a picture of which
    // not even a sixteenth came is left without texels, as a stored picture its record cannot
    // hold is. False when the texture has no texels.
    bool Finish(CTvx_Texture& texture);
    void FreeRows();
    unsigned char* Row() const { return row_.get(); }
    unsigned char* Delta() const { return delta_.get(); }
    // Adds the stored differences to the running row, byte by byte modulo 256.
    void AddDelta();
    // Converts the running row into row y, kept aside until the picture's texels exist. Rows come
    // in order. Once a sixteenth of the rows has come, the texture gets its whole texel array,
    // the kept rows move in, and it tells its subscribers (1002). False when that allocation
    // fails (the texture then has no texels).
    bool PutRow(CTvx_Texture& texture, uint32_t y);
    // Whether the texture has its texels (the rows no longer wait aside).
    bool Exposed() const { return exposed_; }
    // Counts a delivered row; after the 18th, and every 18 after that, the texels count as changed.
    void Cadence(CTvx_Texture& texture);

    int32_t State() const { return state_; }

private:
    bool AllocateRows(uint32_t width);
    void ConvertRow(uint32_t* out) const;
    bool Expose(CTvx_Texture& texture);

    Layout layout_;
    int32_t state_ = 0;
    uint32_t current_row_ = 0;
    int32_t countdown_ = 16;
    StreamedName name_;
    uint32_t row_bytes_ = 0;
    std::unique_ptr<unsigned char[]> row_;
    std::unique_ptr<unsigned char[]> delta_;
    // The picture being read, and its rows that came before its texels exist.
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    bool exposed_ = false;
    bool one_piece_ = false;
    uint32_t rows_put_ = 0;  // rows converted so far (they come in order)
    std::vector<uint32_t> staged_;
};

}  // namespace tvx::scene
