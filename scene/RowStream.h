// The progressive row reader shared by the 24-bit and the 32-bit planar formats: row-delta
// decoding, the stream state machine and the change cadence while rows arrive.
#pragma once

#include "scene/Texture.h"

#include <cstdint>
#include <memory>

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
    bool AllocateRows(uint32_t width);
    void FreeRows();
    unsigned char* Row() const { return row_.get(); }
    unsigned char* Delta() const { return delta_.get(); }
    // Adds the stored differences to the running row, byte by byte modulo 256.
    void AddDelta();
    // Converts the running row into texel row y of the texture.
    void ConvertRow(CTvx_Texture& texture, uint32_t y) const;
    // Counts a delivered row; after the 18th, and every 18 after that, the texels count as changed.
    void Cadence(CTvx_Texture& texture);

    int32_t State() const { return state_; }

private:
    Layout layout_;
    int32_t state_ = 0;
    uint32_t current_row_ = 0;
    int32_t countdown_ = 16;
    StreamedName name_;
    uint32_t row_bytes_ = 0;
    std::unique_ptr<unsigned char[]> row_;
    std::unique_ptr<unsigned char[]> delta_;
};

}  // namespace tvx::scene
