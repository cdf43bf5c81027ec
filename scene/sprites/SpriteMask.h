// The pixel masks of cursor sprites: a 1-bit monochrome mask (also the transparency of every
// sprite) and a 3-byte colour picture, with colour counting, reduction to fewer colours and
// resizing.
#pragma once

#include "fileformat/List.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTvx_HunkFile;
class CTvx_Palette;
class CTvx_MonochromeSpriteMask;

// A colour of three bytes, stored and compared as it is.
struct CTvx_SColor {
    uint8_t first = 0;
    uint8_t second = 0;
    uint8_t third = 0;

    friend constexpr bool operator==(const CTvx_SColor&, const CTvx_SColor&) = default;
};

// One distinct colour of a picture and how many pixels have it.
class ColorCountNode : public SWlistnode {
public:
    ColorCountNode(CTvx_SColor c, uint32_t n) : color(c), count(n) {}
    ColorCountNode* GetNext() const { return static_cast<ColorCountNode*>(next); }

    CTvx_SColor color;
    uint32_t count;
};

class CTvx_SpriteMask {
public:
    CTvx_SpriteMask(const CTvx_SpriteMask&) = delete;
    CTvx_SpriteMask& operator=(const CTvx_SpriteMask&) = delete;

    // Counts the distinct colours. With a list, appends a node per colour not yet in it (first
    // seen first) and raises the counts of those that are; answers the list's number of nodes.
    virtual uint32_t IGetColorCount(SWlist* list) = 0;
    virtual ~CTvx_SpriteMask() = default;
    // Coordinates outside the mask are ignored by the setters; the getters answer (0, 0, 0).
    virtual void SetPixel(int32_t x, int32_t y, CTvx_SColor c) = 0;
    virtual CTvx_SColor GetPixel(int32_t x, int32_t y) const = 0;
    virtual void ColorQuantize(uint32_t colours) = 0;
    virtual void ColorQuantize(const CTvx_Palette* palette) = 0;
    // Resizes to width x height, averaging (shrinking) only the source pixels whose bit in the
    // reference is clear. A side of 0 or less, or beyond the sprite cap, changes nothing.
    virtual void Resize(int32_t width, int32_t height, const CTvx_MonochromeSpriteMask* reference) = 0;
    // Reads the mask's record from the picture or mask record of a sprite; false on a reader
    // error or a record whose size differs from the mask's.
    virtual bool Load(CTvx_HunkFile* file) = 0;
    virtual bool Save(CTvx_HunkFile* file) = 0;

    uint8_t* GetBuffer() { return buffer_.data(); }
    const uint8_t* GetBuffer() const { return buffer_.data(); }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t GetBufferSize() const { return buffer_size_; }
    void InvalidateColorCount() { count_invalid_ = true; }
    // The cached number of distinct colours, recounted when it was marked invalid.
    uint32_t GetColorCount();

protected:
    CTvx_SpriteMask() = default;
    // Takes a new size and a zeroed buffer of buffer_size bytes.
    void adopt(int32_t width, int32_t height, std::vector<uint8_t> buffer);
    // Reads the record of `tag` (width, height, buffer) as the Load of both kinds does.
    bool load_record(CTvx_HunkFile* file, uint32_t tag);
    bool save_record(CTvx_HunkFile* file, uint32_t tag) const;
    // The shrink factor k of a resize to width x height (at least 1).
    int32_t shrink_factor(int32_t width, int32_t height) const;
    bool resize_refused(int32_t width, int32_t height) const;

    std::vector<uint8_t> buffer_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t buffer_size_ = 0;
    uint32_t colour_count_ = 0;
    bool count_invalid_ = true;
};

// A 1-bit mask. Rows take width / 8 bytes, plus one when the width is not a multiple of 8; the
// last pixel of such a row is stored one byte further on, in the first byte of the next row (of
// the last row, in a spare byte at the end), where it shares its bit with the next row's pixel
// (width - 1) mod 8. Stored masks are laid out this way.
class CTvx_MonochromeSpriteMask : public CTvx_SpriteMask {
public:
    // All bits clear. A side outside 0 ... the sprite cap makes an empty mask.
    CTvx_MonochromeSpriteMask(int32_t width, int32_t height);
    explicit CTvx_MonochromeSpriteMask(const CTvx_MonochromeSpriteMask* other);

    uint32_t IGetColorCount(SWlist* list) override;
    void SetPixel(int32_t x, int32_t y, CTvx_SColor c) override;
    CTvx_SColor GetPixel(int32_t x, int32_t y) const override;
    void ColorQuantize(uint32_t) override {}
    void ColorQuantize(const CTvx_Palette*) override {}
    void Resize(int32_t width, int32_t height, const CTvx_MonochromeSpriteMask* reference) override;
    bool Load(CTvx_HunkFile* file) override;
    bool Save(CTvx_HunkFile* file) override;

    void SetBit(int32_t x, int32_t y, bool set);
    bool GetBit(int32_t x, int32_t y) const;
    // The whole byte that holds pixel (x, y).
    void SetByte(int32_t x, int32_t y, uint8_t v);
    uint8_t GetByte(int32_t x, int32_t y) const;

    int32_t GetLastColumnOffset() const { return last_column_offset_; }
    int32_t GetBytesPerRow() const { return bytes_per_row_; }

    // Buffer bytes of a mask of that size, spare byte included.
    static int64_t BufferSizeFor(int32_t width, int32_t height);

private:
    void set_geometry(int32_t width, int32_t height);
    // Index of the byte that holds (x, y); -1 outside the mask.
    int64_t byte_index(int32_t x, int32_t y) const;

    int32_t last_column_offset_ = 0;
    int32_t bytes_per_row_ = 0;
};

// A picture of three bytes per pixel, row by row.
class CTvx_ColorSpriteMask : public CTvx_SpriteMask {
public:
    // Black until loaded or set. A side outside 0 ... the sprite cap makes an empty picture.
    CTvx_ColorSpriteMask(int32_t width, int32_t height);
    explicit CTvx_ColorSpriteMask(const CTvx_ColorSpriteMask* other);

    uint32_t IGetColorCount(SWlist* list) override;
    void SetPixel(int32_t x, int32_t y, CTvx_SColor c) override;
    CTvx_SColor GetPixel(int32_t x, int32_t y) const override;
    // Fewer colours: two give an ordered dither to black and white, any other number the most
    // frequent colours of the picture. A number not below the colour count changes nothing.
    void ColorQuantize(uint32_t colours) override;
    // Every pixel becomes the nearest entry of the palette (the first of equally near ones).
    void ColorQuantize(const CTvx_Palette* palette) override;
    void Resize(int32_t width, int32_t height, const CTvx_MonochromeSpriteMask* reference) override;
    bool Load(CTvx_HunkFile* file) override;
    bool Save(CTvx_HunkFile* file) override;

    static int64_t BufferSizeFor(int32_t width, int32_t height) { return int64_t(width) * height * 3; }

private:
    void dither_two_colours();
    void popularity(uint32_t colours);
    // Replaces every pixel by the nearest of the candidates.
    void map_to_nearest(const std::vector<CTvx_SColor>& candidates);
};
