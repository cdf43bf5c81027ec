// Copies the software device's finished 32-bit frame into an image buffer in the display's pixel
// format (dithered for 8 and 16 bits), chunk by dirty chunk, and resets the render frame behind it
// to the background. It knows nothing of the window system: the image is plain memory.
#pragma once

#include <cstdint>
#include <memory>

class CTvx_Background;

// One colormap cell as the palette code sees it: red, green, blue, 0.
struct Tvx_Win32PEntry {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t flags;
};

class CTvx_BlitterSoft {
public:
    // Entries of the 6 x 6 x 6 colour cube the 8-bit modes dither to.
    static constexpr int32_t kCubeEntries = 216;
    // Cells of an 8-bit colormap.
    static constexpr int32_t kPaletteEntries = 256;

    CTvx_BlitterSoft();
    CTvx_BlitterSoft(const CTvx_BlitterSoft&) = delete;
    CTvx_BlitterSoft& operator=(const CTvx_BlitterSoft&) = delete;
    virtual ~CTvx_BlitterSoft();

    // Dither modes: 8-bit 2 is the 4 x 4 ordered dither, 16-bit 1 the 2 x 2 one, anything else
    // rounds down without dithering. Forgets a palette set up before; the 16-bit tables go back to
    // the 5-6-5 masks.
    void Init(int32_t mode8, int32_t mode16);

    // Output frame (the window's picture) and, through the scales, the render frame size.
    void SetRes(int32_t w, int32_t h, int32_t sx, int32_t sy);
    void SetFPtr(const uint32_t* frame) { frame_ = frame; }
    void SetFLineWidth(int32_t bytes) { frame_line_bytes_ = bytes; }
    void SetFShift(int32_t shift) { frame_shift_ = shift; }
    void SetChangeCtrlPtr(uint32_t* current, uint32_t* previous) {
        frame_current_ = current;
        frame_previous_ = previous;
    }
    // Render frame (where the rasterizer draws; the output frame itself without supersampling).
    void SetCFPtr(uint32_t* frame) { render_ = frame; }
    void SetCFLineWidth(int32_t bytes) { render_line_bytes_ = bytes; }
    void SetCFShift(int32_t shift) { render_shift_ = shift; }
    void SetCChangeCtrlPtr(uint32_t* current, uint32_t* previous) {
        render_current_ = current;
        render_previous_ = previous;
    }

    // Stereo output: the upper half of the frame goes to even lines, the lower half to odd ones.
    void SetInterleaved(bool on) { interleaved_ = on; }
    // The next blit copies and clears every chunk of every line once.
    void SetRedraw() { redraw_ = true; }
    // Null means colour 0.
    void SetBackground(CTvx_Background* background);
    // Maps every cube colour to the nearest of the 256 cells (the first one on ties) and makes the
    // 8-bit converter write cell numbers.
    void SetupPal(const Tvx_Win32PEntry* colormap);

    // Chooses the converter: type 8, 16, 24 or 32 bits per pixel; the red mask 0xFF selects the
    // red-first byte orders of 24 and 32 bits. Any other type leaves no converter. The pixel
    // (x0, y0) of `destination` receives the frame's (0, 0).
    void Setup(int32_t type, uint32_t rmask, uint32_t gmask, uint32_t bmask, uint32_t reserved, void* destination,
               int32_t pitch, int32_t x0, int32_t y0);
    // Converts the rectangle of the output frame (clipped to it) into the destination and, with
    // `clear`, resets the render frame behind it to the background.
    void BlitRect(int32_t x, int32_t y, int32_t w, int32_t h, bool clear);
    // Resets the render frame to the background where it changed (everywhere with `force`) and
    // rolls the change masks of the last blit; false without a render frame.
    bool Clear(bool force);

    int32_t GetBytesPerPixel() const { return bytes_per_pixel_; }
    bool HasConverter() const { return blit_line_ != nullptr; }
    bool IsPaletteMapped() const { return palette_mapped_; }
    // Cube entry i as {R, G, B, 0}; the colormap cell SetupPal chose for it.
    const uint8_t* GetCubeEntry(int32_t i) const { return cube_.get() + 4 * i; }
    uint8_t GetPaletteMap(int32_t i) const { return palette_map_[i]; }

private:
    using BlitLineFn = void (CTvx_BlitterSoft::*)(int32_t x, int32_t count, uint32_t mask, const uint32_t* src,
                                                  uint8_t* dst);
    using ClearLineFn = void (CTvx_BlitterSoft::*)(int32_t x, int32_t count, int32_t line, uint32_t mask,
                                                   uint32_t* dst);

    void PreBlit();
    void PostBlit();
    void CheckBackground();
    void InitBGClear();
    // Colour, texture and clear operation as the background says now; true when any changed.
    bool derive_background();
    void build_tables8(int32_t mode);
    void build_tables16(uint32_t rmask, uint32_t gmask, uint32_t bmask, int32_t mode);
    // Output row shown on window line `line` (the interleaving of the two stereo halves).
    int32_t source_row(int32_t line, int32_t height) const;
    bool supersampled() const { return render_current_ != nullptr && render_current_ != frame_current_; }
    // Resets render row `row` (texture row taken for window line `line`) from pixel x on.
    void clear_render_row(int32_t row, int32_t line, int32_t x, int32_t count, uint32_t mask);

    void ClearLine(int32_t x, int32_t count, int32_t line, uint32_t mask, uint32_t* dst);
    void ClearLineBGMScale(int32_t x, int32_t count, int32_t line, uint32_t mask, uint32_t* dst);
    void B32to32BGR(int32_t x, int32_t count, uint32_t mask, const uint32_t* src, uint8_t* dst);
    void B32to32RGB(int32_t x, int32_t count, uint32_t mask, const uint32_t* src, uint8_t* dst);
    void B32to24BGR(int32_t x, int32_t count, uint32_t mask, const uint32_t* src, uint8_t* dst);
    void B32to24RGB(int32_t x, int32_t count, uint32_t mask, const uint32_t* src, uint8_t* dst);
    void B32to16(int32_t x, int32_t count, uint32_t mask, const uint32_t* src, uint8_t* dst);
    void B32to8(int32_t x, int32_t count, uint32_t mask, const uint32_t* src, uint8_t* dst);
    void B32to8P(int32_t x, int32_t count, uint32_t mask, const uint32_t* src, uint8_t* dst);

    ClearLineFn clear_line_ = nullptr;
    BlitLineFn blit_line_ = nullptr;

    const uint32_t* frame_ = nullptr;
    int32_t frame_width_ = 0;
    int32_t frame_height_ = 0;
    int32_t frame_line_bytes_ = 0;
    int32_t frame_shift_ = 3;
    uint32_t* frame_current_ = nullptr;
    uint32_t* frame_previous_ = nullptr;

    uint32_t* render_ = nullptr;
    int32_t render_width_ = 0;
    int32_t render_height_ = 0;
    int32_t render_line_bytes_ = 0;
    int32_t render_shift_ = 3;
    uint32_t* render_current_ = nullptr;
    uint32_t* render_previous_ = nullptr;

    int32_t scale_x_ = 1;
    int32_t scale_y_ = 1;

    int32_t mode8_ = 0;
    int32_t mode16_ = 0;
    uint32_t masks16_[3] = {0xF800u, 0x07E0u, 0x001Fu};  // red, green, blue
    // What the tables were last built for; -1 before the first build.
    int32_t built_mode8_ = -1;
    int32_t built_mode16_ = -1;
    uint32_t built_masks16_[3] = {};
    // Row r (y AND 3), column c (address AND 3): 768 bytes, blue, green, red levels added up.
    std::unique_ptr<uint8_t[]> tables8_;
    // Row r (y AND 1): 1536 words, the first pixel's blue, green, red, then the second pixel's.
    std::unique_ptr<uint32_t[]> tables16_;
    std::unique_ptr<uint8_t[]> cube_;
    uint8_t palette_map_[kCubeEntries];
    bool palette_mapped_ = false;

    CTvx_Background* background_ = nullptr;
    uint32_t bg_colour_ = 0;
    const uint32_t* bg_texels_ = nullptr;
    int32_t bg_width_ = 0;
    int32_t bg_height_ = 0;
    bool bg_stretch_ = false;
    // A change the background reported that has not yet caused a redraw.
    bool bg_change_pending_ = false;
    std::unique_ptr<int32_t[]> columns_;
    int32_t columns_length_ = 0;
    int32_t columns_capacity_ = 0;
    // Inputs the column table was built from.
    int64_t columns_scaled_width_ = -1;
    const uint32_t* columns_texels_ = nullptr;
    bool columns_stretch_ = false;
    int32_t columns_scale_x_ = 0;

    int32_t current_line_ = 0;
    int32_t bytes_per_pixel_ = 0;
    bool clear_after_blit_ = false;
    bool in_blit_ = false;
    bool interleaved_ = false;
    uint8_t* destination_ = nullptr;
    int32_t pitch_ = 0;
    uint32_t force_mask_ = 0;
    bool redraw_ = true;
};
