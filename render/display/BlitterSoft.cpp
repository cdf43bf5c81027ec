// The blitter: dirty-chunk walk, the pixel converters with their dither tables, the background
// reset of the render frame behind each copied line, and the frame-to-frame roll of the masks.
#include "render/display/BlitterSoft.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "scene/nodes/Background.h"
#include "scene/textures/Texture.h"

namespace {

// 4 x 4 ordered-dither thresholds of the 8-bit modes, by row and column.
constexpr uint8_t kDither8[4][4] = {{39, 18, 34, 13}, {7, 28, 2, 23}, {31, 10, 36, 15}, {0, 21, 5, 26}};
// 2 x 2 ordered-dither offsets of the 16-bit modes, by row and pixel of the pair.
constexpr uint8_t kDither16[2][2] = {{12, 4}, {0, 8}};

constexpr int32_t kTable8Bytes = 4 * 768;   // one row: 4 columns x {blue, green, red} x 256
constexpr int32_t kTable16Words = 2 * 768;  // one row: 2 pixels x {blue, green, red} x 256

// Calls fn(offset, n) for the runs of pixels, counted from x, that lie in chunks marked in `mask`;
// chunks are 2^shift pixels wide and bit k stands for chunk k of the line.
template <class Fn>
inline void walk_chunks(int32_t x, int32_t count, uint32_t mask, int32_t shift, Fn&& fn) {
    if (count <= 0 || x < 0 || shift < 0 || shift > 30) return;
    const int64_t chunk = int64_t(1) << shift;
    const int64_t first = int64_t(x) >> shift;
    // A mask has 32 bits, so pixels beyond chunk 31 are not visited. The test also keeps the shift
    // below the width of the mask.
    if (first >= 32) return;
    mask >>= first;
    // The first chunk may be entered midway, so its step is what is left of it. With x = 10, shift
    // 3, count 20 and mask 0b1010, the walk starts in chunk 1 with a step of 6 and calls fn(0, 6)
    // and fn(14, 6).
    int64_t step = chunk - (x & (chunk - 1));
    int64_t done = 0;
    while (done < count && mask != 0) {
        if ((mask & 1) != 0) {
            int64_t run = step;
            mask >>= 1;
            while ((mask & 1) != 0) {
                run += chunk;
                mask >>= 1;
            }
            fn(int32_t(done), int32_t(std::min<int64_t>(count - done, run)));
            done += run;
        } else {
            done += step;
            mask >>= 1;
        }
        step = chunk;
    }
}

// Copying through memcpy puts no alignment demand on the destination and breaks no aliasing rule,
// unlike a store through a cast pointer.
inline void store16(uint8_t* p, uint32_t v) {
    const uint16_t h = uint16_t(v);
    std::memcpy(p, &h, 2);
}

inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

CTvx_BlitterSoft::CTvx_BlitterSoft()
    : tables8_(new uint8_t[4 * kTable8Bytes]),
      tables16_(new uint32_t[2 * kTable16Words]),
      cube_(new uint8_t[4 * kCubeEntries]) {
    // Fills the 6 x 6 x 6 colour cube in the order r * 36 + g * 6 + b, the same index that the
    // 8-bit tables add up to. Levels 0 to 5 times 51 span 0 to 255.
    for (int32_t r = 0; r < 6; ++r)
        for (int32_t g = 0; g < 6; ++g)
            for (int32_t b = 0; b < 6; ++b) {
                uint8_t* e = cube_.get() + 4 * (r * 36 + g * 6 + b);
                e[0] = uint8_t(51 * r);
                e[1] = uint8_t(51 * g);
                e[2] = uint8_t(51 * b);
                e[3] = 0;
            }
    for (int32_t i = 0; i < kCubeEntries; ++i) palette_map_[i] = uint8_t(i);
    build_tables8(0);
    build_tables16(masks16_[0], masks16_[1], masks16_[2], 0);
}

CTvx_BlitterSoft::~CTvx_BlitterSoft() = default;

// Forgets any palette mapping, so SetupPal has to follow Init, and Setup has to follow SetupPal
// because the 8-bit converter is chosen there. The 5-6-5 masks hold until Setup passes those of
// the real destination.
void CTvx_BlitterSoft::Init(int32_t mode8, int32_t mode16) {
    palette_mapped_ = false;
    mode8_ = mode8;
    mode16_ = mode16;
    build_tables8(mode8);
    build_tables16(0xF800u, 0x07E0u, 0x001Fu, mode16);
}

void CTvx_BlitterSoft::build_tables8(int32_t mode) {
    // The tables depend on the mode alone, so an unchanged mode costs nothing.
    if (mode == built_mode8_) return;
    built_mode8_ = mode;
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t col = 0; col < 4; ++col) {
            // Mode 2 is the dithered one; other modes use a threshold of 0.
            const int32_t t = mode == 2 ? kDither8[row][col] : 0;
            uint8_t* u = tables8_.get() + row * kTable8Bytes + col * 768;
            for (int32_t v = 0; v < 256; ++v) {
                // Scaling to 214 leaves room for the largest threshold, 39: the sum peaks at 253
                // and does not wrap. A value of 128 scales to 107, which gives level 2 without a
                // threshold and level 3 with 39, so neighbouring pixels mix the two levels.
                const int32_t level = ((((v * 214) / 255 + t) & 0xFF) * 6) >> 8;
                u[v] = uint8_t(level);            // blue
                // The weights 1, 6 and 36 are already in the entries, so a cube index is a plain
                // sum of three lookups, at most 5 + 30 + 180 = 215.
                u[256 + v] = uint8_t(level * 6);  // green
                u[512 + v] = uint8_t(level * 36); // red
            }
        }
}

void CTvx_BlitterSoft::build_tables16(uint32_t rmask, uint32_t gmask, uint32_t bmask, int32_t mode) {
    masks16_[0] = rmask;
    masks16_[1] = gmask;
    masks16_[2] = bmask;
    // Setup calls this whenever the destination has 16 bits, so the tables are rebuilt only when
    // the masks or the mode differ from those last built.
    if (mode == built_mode16_ && std::equal(masks16_, masks16_ + 3, built_masks16_)) return;
    built_mode16_ = mode;
    std::copy(masks16_, masks16_ + 3, built_masks16_);
    const uint32_t channel_masks[3] = {bmask, gmask, rmask};  // table order: blue, green, red
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t pixel = 0; pixel < 2; ++pixel) {
            const int32_t d = mode == 1 ? kDither16[row][pixel] : 0;
            uint32_t* t = tables16_.get() + row * kTable16Words + pixel * 768;
            for (int32_t ch = 0; ch < 3; ++ch) {
                const uint32_t mask = channel_masks[ch];
                // Each mask is taken as one unbroken run of bits, described by its length n and
                // its lowest position p. An empty mask gives n = 0 and a table of zeros.
                int32_t n = std::popcount(mask);
                int32_t p = mask != 0 ? std::countr_zero(mask) : 0;
                // Channels wider than a byte get the byte in their top bits; narrower than 4 bits
                // scale the offset up instead of shifting by a negative amount.
                if (n > 8) {
                    p += n - 8;
                    n = 8;
                }
                // The offset is scaled to stay below one output step: the largest, 12, becomes 6
                // for 5 bits, where a step is 8, and 3 for 6 bits, where a step is 4.
                const int32_t dither = n == 0 ? 0 : (n >= 4 ? d >> (n - 4) : d << (4 - n));
                for (int32_t v = 0; v < 256; ++v) {
                    uint32_t value = 0;
                    if (n > 0) {
                        // Scaling leaves headroom for the offset so that white cannot wrap. With 5
                        // bits, 255 becomes 248, and 248 + 6 still gives 31. A value of 130
                        // becomes 126, which gives 15 alone and 16 with an offset of 6.
                        const int32_t scaled = (v * (256 - (1 << (8 - n)))) / 255;
                        value = ((uint32_t((dither + scaled) & 0xFF) >> (8 - n)) << p) & mask;
                    }
                    // The second pixel's entries sit in the upper half of the word, which lets
                    // B32to16 add the entries of two pixels and store both at once.
                    t[ch * 256 + v] = pixel == 0 ? value : value << 16;
                }
            }
        }
}

void CTvx_BlitterSoft::SetRes(int32_t w, int32_t h, int32_t sx, int32_t sy) {
    // Negative sizes count as empty and factors are at least 1, so the render size follows without
    // further checks.
    frame_width_ = std::max(w, 0);
    frame_height_ = std::max(h, 0);
    scale_x_ = std::max(sx, 1);
    scale_y_ = std::max(sy, 1);
    render_width_ = frame_width_ * scale_x_;
    render_height_ = frame_height_ * scale_y_;
}

// The pointer is kept, not copied from, and is read again at each InitBGClear, so the background
// must stay alive until it is replaced here. Passing null selects a plain fill with colour 0.
// Either way the next PreBlit forces the whole picture.
void CTvx_BlitterSoft::SetBackground(CTvx_Background* background) {
    background_ = background;
    if (background == nullptr) {
        bg_colour_ = 0;
        bg_texels_ = nullptr;
        bg_width_ = bg_height_ = 0;
        clear_line_ = &CTvx_BlitterSoft::ClearLine;
    } else {
        derive_background();
    }
    redraw_ = true;
}

// Reads the background's current state and returns whether anything that shows has changed since
// the last call. Texels are compared by address, so texels rewritten in place go unnoticed here;
// InitBGClear also asks GetUpdate.
bool CTvx_BlitterSoft::derive_background() {
    if (background_ == nullptr) return false;
    const uint32_t colour = uint32_t(background_->GetColor());
    const uint32_t* texels = nullptr;
    int32_t width = 0, height = 0;
    if (CTvx_Texture* t = background_->GetTex()) {
        // A texture that has no texels yet, or a side of 0, shows the colour instead.
        const uint32_t* p = t->Get32Bit();
        const uint32_t tw = t->GetWidth(), th = t->GetHeight();
        if (p != nullptr && tw > 0 && th > 0 && tw <= uint32_t(INT32_MAX) && th <= uint32_t(INT32_MAX)) {
            texels = p;
            width = int32_t(tw);
            height = int32_t(th);
        }
    }
    const bool stretch = background_->GetMode() != 0;
    const ClearLineFn op = texels != nullptr ? &CTvx_BlitterSoft::ClearLineBGMScale : &CTvx_BlitterSoft::ClearLine;
    // The stretch mode counts only while there is a texture, as a plain colour looks the same
    // either way.
    const bool changed = colour != bg_colour_ || texels != bg_texels_ || width != bg_width_ || height != bg_height_ ||
                         (texels != nullptr && stretch != bg_stretch_) || op != clear_line_;
    bg_colour_ = colour;
    bg_texels_ = texels;
    bg_width_ = width;
    bg_height_ = height;
    bg_stretch_ = stretch;
    clear_line_ = op;
    return changed;
}

// Refreshes the background state and the table that gives the texture column for each render
// pixel. It must run before ClearLineBGMScale, which reads that table.
void CTvx_BlitterSoft::InitBGClear() {
    bool reported = false;
    if (background_ != nullptr) {
        // derive_background reports a change just once, and Clear calls this method without acting
        // on the result. The pending flag keeps the news until CheckBackground takes it.
        if (derive_background()) bg_change_pending_ = true;
        reported = background_->GetUpdate();
        if (reported) bg_change_pending_ = true;
    }
    if (bg_texels_ == nullptr || render_width_ <= 0) return;
    const int64_t scaled_width = int64_t(bg_width_) * scale_x_;
    // The table is kept while everything it was computed from is the same and the background
    // reports no update.
    if (!reported && columns_length_ == render_width_ && columns_scaled_width_ == scaled_width &&
        columns_texels_ == bg_texels_ && columns_stretch_ == bg_stretch_ && columns_scale_x_ == scale_x_)
        return;
    // The allocation only grows; a narrower frame uses the front of it.
    if (columns_capacity_ < render_width_) {
        columns_.reset(new int32_t[size_t(render_width_)]);
        columns_capacity_ = render_width_;
    }
    columns_length_ = render_width_;
    columns_scaled_width_ = scaled_width;
    columns_texels_ = bg_texels_;
    columns_stretch_ = bg_stretch_;
    columns_scale_x_ = scale_x_;
    // Column of step j is trunc(width x j x f / e), worked out in integers so that no column is
    // lost to a rounding error of an accumulated fraction.
    const int64_t tw = bg_width_;
    // When tiling, f / e is 1 / tw and the column is simply j modulo the texture width. When
    // stretching a texture 256 wide over 1280 render pixels at factor 2, step 100 gives 256 * 100
    // * 2 / 1280 = 40.
    const int64_t f = bg_stretch_ ? scale_x_ : 1;
    const int64_t e = bg_stretch_ ? render_width_ : tw;
    int32_t* cols = columns_.get();
    int64_t j = 0;
    for (int32_t i = 0; i < render_width_; ++j) {
        const int32_t column = int32_t((tw * j * f / e) % tw);
        cols[i] = column;
        // Under supersampling both render pixels of a pair take the same texel, so averaging them
        // later returns that texel unblurred. The bound keeps the second write inside the table.
        if (scale_x_ > 1 && i + 1 < render_width_) {
            cols[i + 1] = column;
            i += 2;
        } else {
            i += 1;
        }
    }
}

// Turns a pending background change into a full redraw. BlitRect calls PreBlit first, so a change
// found from there is applied by the PreBlit of the next frame.
void CTvx_BlitterSoft::CheckBackground() {
    if (background_ == nullptr) return;
    InitBGClear();
    if (bg_change_pending_) {
        bg_change_pending_ = false;
        redraw_ = true;
    }
}

// Maps each cube colour to the palette entry with the smallest squared RGB distance. On a tie the
// lower index wins, since the comparison is strict. A null palette leaves the earlier mapping in
// force.
void CTvx_BlitterSoft::SetupPal(const Tvx_Win32PEntry* colormap) {
    if (colormap == nullptr) return;
    for (int32_t i = 0; i < kCubeEntries; ++i) {
        const uint8_t* c = cube_.get() + 4 * i;
        int32_t best = 0;
        int32_t best_distance = INT32_MAX;
        for (int32_t j = 0; j < kPaletteEntries; ++j) {
            const int32_t dr = int32_t(c[0]) - colormap[j].red;
            const int32_t dg = int32_t(c[1]) - colormap[j].green;
            const int32_t db = int32_t(c[2]) - colormap[j].blue;
            const int32_t distance = dr * dr + dg * dg + db * db;
            if (distance < best_distance) {
                best_distance = distance;
                best = j;
            }
        }
        palette_map_[i] = uint8_t(best);
    }
    palette_mapped_ = true;
}

// Chooses the converter from the bits per pixel in type. An unsupported type leaves blit_line_
// null, and BlitRect then copies nothing.
void CTvx_BlitterSoft::Setup(int32_t type, uint32_t rmask, uint32_t gmask, uint32_t bmask, uint32_t,
                             void* destination, int32_t pitch, int32_t x0, int32_t y0) {
    blit_line_ = nullptr;
    bytes_per_pixel_ = 0;
    switch (type) {
    case 8:
        blit_line_ = palette_mapped_ ? &CTvx_BlitterSoft::B32to8P : &CTvx_BlitterSoft::B32to8;
        bytes_per_pixel_ = 1;
        break;
    case 16:
        // Has to come before the first 16-bit line is converted, since B32to16 reads nothing but
        // the finished tables.
        build_tables16(rmask, gmask, bmask, mode16_);
        blit_line_ = &CTvx_BlitterSoft::B32to16;
        bytes_per_pixel_ = 2;
        break;
    case 24:
        // A red mask of 0xFF puts red in the lowest byte, the reverse of the frame's own order.
        // Any other mask is handled as blue first.
        blit_line_ = rmask == 0xFFu ? &CTvx_BlitterSoft::B32to24RGB : &CTvx_BlitterSoft::B32to24BGR;
        bytes_per_pixel_ = 3;
        break;
    case 32:
        blit_line_ = rmask == 0xFFu ? &CTvx_BlitterSoft::B32to32RGB : &CTvx_BlitterSoft::B32to32BGR;
        bytes_per_pixel_ = 4;
        break;
    default:
        break;
    }
    // From here on destination_ addresses window pixel (0, 0). With 4 bytes per pixel, a pitch of
    // 2560 and an origin of (10, 2), it lies 40 + 5120 = 5160 bytes in. The 64-bit signed products
    // also allow a negative pitch.
    destination_ = destination == nullptr
                       ? nullptr
                       : static_cast<uint8_t*>(destination) + int64_t(x0) * bytes_per_pixel_ + int64_t(y0) * pitch;
    pitch_ = pitch;
    if (clear_line_ == nullptr) clear_line_ = &CTvx_BlitterSoft::ClearLine;
}

void CTvx_BlitterSoft::PreBlit() {
    // The masks may be rolled only once per frame, however many rectangles are blitted. A second
    // pass would store the widened blit mask as the previous frame's marks. PostBlit opens the way
    // for the next roll.
    if (in_blit_) return;
    if (redraw_) {
        redraw_ = false;
        force_mask_ = 0xFFFFFFFFu;
    }
    in_blit_ = true;
    if (frame_current_ == nullptr || frame_previous_ == nullptr) return;
    // Forcing the render masks as well makes the background reset after the copy cover every
    // chunk.
    if (render_current_ != nullptr && force_mask_ != 0)
        for (int32_t i = 0; i < render_height_; ++i) render_current_[i] |= force_mask_;
    // The forced chunks also go into the output masks: with supersampling those are separate, and
    // a fresh image must be filled everywhere.
    for (int32_t i = 0; i < frame_height_; ++i) {
        // What is copied is the union of this frame's marks and the last one's, so places the
        // picture has left are refreshed too. What is remembered is this frame's marks alone, plus
        // forced ones. With current 0b0001 and previous 0b0100, the blit mask is 0b0101 and the
        // new previous is 0b0001.
        const uint32_t current = frame_current_[i];
        const uint32_t blit = current | frame_previous_[i] | force_mask_;
        frame_previous_[i] = current | force_mask_;
        frame_current_[i] = blit;
    }
    force_mask_ = 0;
}

// Ends the frame that PreBlit began. Calls without an open blit do nothing, so marks already being
// gathered for the next scene are not lost.
void CTvx_BlitterSoft::PostBlit() {
    if (!in_blit_) return;
    in_blit_ = false;
    if (frame_current_ == nullptr || frame_previous_ == nullptr) return;
    // Separate render masks are rolled here, after the render rows have been reset under them.
    // Without supersampling they are the output masks, which PreBlit has already rolled.
    if (supersampled() && render_previous_ != nullptr) {
        for (int32_t i = 0; i < render_height_; ++i) {
            render_previous_[i] = render_current_[i];
            render_current_[i] = 0;
        }
    }
    // The next scene starts with no chunk marked.
    std::fill_n(frame_current_, frame_height_, 0u);
}

int32_t CTvx_BlitterSoft::source_row(int32_t line, int32_t height) const {
    return (line & 1) == 0 ? line >> 1 : ((height + 1) >> 1) + (line >> 1);
}

void CTvx_BlitterSoft::clear_render_row(int32_t row, int32_t line, int32_t x, int32_t count, uint32_t mask) {
    // The row says where to write and the line which background row belongs there; they differ in
    // interleaved mode. The span is cut to the render frame before any address is formed.
    if (row < 0 || row >= render_height_ || x >= render_width_) return;
    count = std::min(count, render_width_ - x);
    if (mask == 0 || count <= 0) return;
    uint32_t* dst = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(render_) +
                                                int64_t(row) * render_line_bytes_) + x;
    (this->*clear_line_)(x, count, line, mask, dst);
}

void CTvx_BlitterSoft::BlitRect(int32_t x, int32_t y, int32_t w, int32_t h, bool clear) {
    // Comes before the early returns, so the masks are rolled for this frame even when nothing can
    // be copied.
    PreBlit();
    CheckBackground();
    InitBGClear();
    // Tells a later unforced Clear that the rows were reset during the copy and only the masks
    // remain to be rolled.
    clear_after_blit_ = clear;
    if (blit_line_ == nullptr || destination_ == nullptr || pitch_ == 0 || frame_ == nullptr || frame_line_bytes_ <= 0)
        return;
    // Never outside the output frame, whatever the caller's rectangle.
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The sum is formed in 64 bits, so a large x plus a large width cannot overflow before it is
    // cut to the frame.
    const int32_t x1 = int32_t(std::min<int64_t>(int64_t(x) + std::max(w, 0), frame_width_));
    const int32_t y1 = int32_t(std::min<int64_t>(int64_t(y) + std::max(h, 0), frame_height_));
    if (x0 >= x1 || y0 >= y1) return;
    const int32_t count = x1 - x0;
    const bool clearing = clear && render_ != nullptr && clear_line_ != nullptr && render_line_bytes_ > 0;
    // One output row stands for 1 << k render rows, and the same shift converts columns.
    const int32_t k = render_width_ > frame_width_ ? 1 : 0;
    for (int32_t line = y0; line < y1; ++line) {
        const int32_t row = interleaved_ ? source_row(line, frame_height_) : line;
        // The 8-bit and 16-bit converters pick their dither row from this window line, so it must
        // be set before they are called.
        current_line_ = line;
        // Without masks the whole line counts as changed.
        const uint32_t mask = frame_current_ != nullptr ? frame_current_[row] : 0xFFFFFFFFu;
        if (mask != 0) {
            const uint32_t* src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(frame_) +
                                                                    int64_t(row) * frame_line_bytes_) + x0;
            // Source and destination already point at column x0. The converters use x only to find
            // the mask bit and add offsets counted from it.
            uint8_t* dst = destination_ + int64_t(line) * pitch_ + int64_t(x0) * bytes_per_pixel_;
            (this->*blit_line_)(x0, count, mask, src, dst);
        }
        // The reset must follow the copy of the same line, because without supersampling the
        // render row is the very row just copied.
        if (clearing) {
            for (int32_t j = 0; j <= k; ++j) {
                const int32_t render_row = (row << k) + j;
                if (render_row >= render_height_) break;
                const uint32_t render_mask = render_current_ != nullptr ? render_current_[render_row] : 0xFFFFFFFFu;
                clear_render_row(render_row, (line << k) + j, x0 << k, count << k, render_mask);
            }
        }
    }
}

// Resets the whole render frame to the background under its masks and closes the frame. If
// BlitRect was told to clear, only the masks are rolled, unless the caller forces a full reset.
bool CTvx_BlitterSoft::Clear(bool force) {
    if (clear_line_ == nullptr || (clear_after_blit_ && !force)) {
        PostBlit();
        return true;
    }
    if (render_ == nullptr || render_width_ <= 0 || render_height_ <= 0 || render_line_bytes_ <= 0) return false;
    InitBGClear();
    const uint32_t added = force ? 0xFFFFFFFFu : force_mask_;
    force_mask_ = 0;
    const int32_t k = render_width_ > frame_width_ ? 1 : 0;
    for (int32_t i = 0; i < render_height_; ++i) {
        // In interleaved mode the background's rows follow the window's lines, as in the blit.
        int32_t row = i;
        if (interleaved_) row = (source_row(i >> k, render_height_ >> k) << k) + (i & k);
        if (row >= render_height_) continue;
        const uint32_t mask = (render_current_ != nullptr ? render_current_[row] : 0xFFFFFFFFu) | added;
        clear_render_row(row, i, 0, render_width_, mask);
    }
    PostBlit();
    return true;
}

void CTvx_BlitterSoft::ClearLine(int32_t x, int32_t count, int32_t, uint32_t mask, uint32_t* dst) {
    const uint32_t colour = bg_colour_;
    walk_chunks(x, count, mask, render_shift_, [&](int32_t off, int32_t n) { std::fill_n(dst + off, n, colour); });
}

void CTvx_BlitterSoft::ClearLineBGMScale(int32_t x, int32_t count, int32_t line, uint32_t mask, uint32_t* dst) {
    // With no texture, or a column table too short for the span, the plain colour is painted
    // rather than reading past the table.
    if (bg_texels_ == nullptr || columns_length_ < x + count) {
        ClearLine(x, count, line, mask, dst);
        return;
    }
    const int64_t th = bg_height_;
    // Both render lines of a supersampled pair use the same texture row, as the column table does
    // for pixels.
    const int64_t l = scale_y_ < 2 ? line : line >> 1;
    // Row trunc(height x (g / d) x l) mod height, in integers (see the column table).
    const int64_t row = bg_stretch_ ? (render_height_ > 0 ? (th * scale_y_ * l / render_height_) % th : 0) : l % th;
    const uint32_t* texels = bg_texels_ + row * bg_width_;
    const int32_t* cols = columns_.get() + x;
    walk_chunks(x, count, mask, render_shift_, [&](int32_t off, int32_t n) {
        for (int32_t i = off; i < off + n; ++i) dst[i] = texels[cols[i]];
    });
}

void CTvx_BlitterSoft::B32to32BGR(int32_t x, int32_t count, uint32_t mask, const uint32_t* src, uint8_t* dst) {
    // The layouts agree, so marked runs are copied whole, top byte included.
    walk_chunks(x, count, mask, frame_shift_,
                [&](int32_t off, int32_t n) { std::memcpy(dst + int64_t(off) * 4, src + off, size_t(n) * 4); });
}

void CTvx_BlitterSoft::B32to32RGB(int32_t x, int32_t count, uint32_t mask, const uint32_t* src, uint8_t* dst) {
    walk_chunks(x, count, mask, frame_shift_, [&](int32_t off, int32_t n) {
        uint8_t* p = dst + int64_t(off) * 4;
        for (int32_t i = 0; i < n; ++i, p += 4) {
            const uint32_t v = src[off + i];
            // Swaps red and blue and clears the top byte: 0x00112233 becomes 0x00332211.
            store32(p, ((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16));
        }
    });
}

void CTvx_BlitterSoft::B32to24BGR(int32_t x, int32_t count, uint32_t mask, const uint32_t* src, uint8_t* dst) {
    walk_chunks(x, count, mask, frame_shift_, [&](int32_t off, int32_t n) {
        // Three-byte pixels are written byte by byte, so no run needs a particular alignment.
        uint8_t* p = dst + int64_t(off) * 3;
        for (int32_t i = 0; i < n; ++i, p += 3) {
            const uint32_t v = src[off + i];
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
        }
    });
}

void CTvx_BlitterSoft::B32to24RGB(int32_t x, int32_t count, uint32_t mask, const uint32_t* src, uint8_t* dst) {
    walk_chunks(x, count, mask, frame_shift_, [&](int32_t off, int32_t n) {
        uint8_t* p = dst + int64_t(off) * 3;
        for (int32_t i = 0; i < n; ++i, p += 3) {
            const uint32_t v = src[off + i];
            p[0] = uint8_t(v >> 16);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v);
        }
    });
}

void CTvx_BlitterSoft::B32to16(int32_t x, int32_t count, uint32_t mask, const uint32_t* src, uint8_t* dst) {
    // The table row follows the parity of the window line, not of the source row, so the pattern
    // stays regular on screen in interleaved mode.
    const uint32_t* t = tables16_.get() + (current_line_ & 1) * kTable16Words;
    walk_chunks(x, count, mask, frame_shift_, [&](int32_t off, int32_t n) {
        const uint32_t* s = src + off;
        uint8_t* p = dst + int64_t(off) * 2;
        // A pixel in the upper half of a 32-bit word takes the second pixel's dither.
        if (n > 0 && (reinterpret_cast<uintptr_t>(p) & 2) != 0) {
            const uint32_t v = *s++;
            // Second-pixel entries are held in the upper half of the word, hence the shift before
            // the 16-bit store.
            store16(p, (t[768 + (v & 0xFF)] + t[1024 + ((v >> 8) & 0xFF)] + t[1280 + ((v >> 16) & 0xFF)]) >> 16);
            p += 2;
            --n;
        }
        // Sums replace ORs here: channels with separate masks share no bits, and the two pixels
        // occupy separate halves, so nothing carries over.
        for (; n >= 2; n -= 2, s += 2, p += 4) {
            const uint32_t a = s[0], b = s[1];
            store32(p, t[a & 0xFF] + t[256 + ((a >> 8) & 0xFF)] + t[512 + ((a >> 16) & 0xFF)] + t[768 + (b & 0xFF)] +
                           t[1024 + ((b >> 8) & 0xFF)] + t[1280 + ((b >> 16) & 0xFF)]);
        }
        // The remaining pixel sits in the lower half of a word and so uses the first pixel's
        // tables.
        if (n > 0) {
            const uint32_t v = *s;
            store16(p, t[v & 0xFF] + t[256 + ((v >> 8) & 0xFF)] + t[512 + ((v >> 16) & 0xFF)]);
        }
    });
}

namespace {

template <bool Mapped>
inline uint8_t index8(const uint8_t* u, const uint8_t* map, uint32_t v) {
    // The three weighted levels add up to the cube index. Without dithering, red 255, green 0 and
    // blue 128 give 180 + 0 + 2 = 182.
    const uint8_t index = uint8_t(u[v & 0xFF] + u[256 + ((v >> 8) & 0xFF)] + u[512 + ((v >> 16) & 0xFF)]);
    // The choice is made at compile time, so the unmapped form carries no palette lookup in its
    // pixel loop.
    return Mapped ? map[index] : index;
}

// The dither column is the destination address AND 3: after a lead-in to a word boundary every
// group of four pixels takes the four columns in order and is stored as one word.
template <bool Mapped>
inline void convert8(const uint8_t* table, const uint8_t* map, int32_t n, const uint32_t* s, uint8_t* p) {
    int32_t i = 0;
    // Tying the column to the address rather than to the run's start keeps the pattern the same
    // wherever a dirty run begins, so partial redraws join without a seam. A run at address 3
    // modulo 4 converts one pixel with column 3 and then goes on in words.
    for (; i < n && (reinterpret_cast<uintptr_t>(p + i) & 3) != 0; ++i)
        p[i] = index8<Mapped>(table + (reinterpret_cast<uintptr_t>(p + i) & 3) * 768, map, s[i]);
    for (; i + 4 <= n; i += 4) {
        // The first pixel goes into the lowest byte, which is the lowest address on a
        // little-endian machine.
        const uint32_t word = uint32_t(index8<Mapped>(table, map, s[i])) |
                              uint32_t(index8<Mapped>(table + 768, map, s[i + 1])) << 8 |
                              uint32_t(index8<Mapped>(table + 1536, map, s[i + 2])) << 16 |
                              uint32_t(index8<Mapped>(table + 2304, map, s[i + 3])) << 24;
        store32(p + i, word);
    }
    // If pixels remain, p + i is on a word boundary, so the columns start again at 0.
    for (int32_t k = 0; i < n; ++i, ++k) p[i] = index8<Mapped>(table + k * 768, map, s[i]);
}

}  // namespace

void CTvx_BlitterSoft::B32to8(int32_t x, int32_t count, uint32_t mask, const uint32_t* src, uint8_t* dst) {
    // Four dither rows repeat down the window, picked by the line that BlitRect stored.
    const uint8_t* table = tables8_.get() + (current_line_ & 3) * kTable8Bytes;
    walk_chunks(x, count, mask, frame_shift_,
                [&](int32_t off, int32_t n) { convert8<false>(table, palette_map_, n, src + off, dst + off); });
}

void CTvx_BlitterSoft::B32to8P(int32_t x, int32_t count, uint32_t mask, const uint32_t* src, uint8_t* dst) {
    // Dithering happens in the colour cube first, and the resulting index is then replaced by its
    // nearest palette entry, so both 8-bit converters share the same tables.
    const uint8_t* table = tables8_.get() + (current_line_ & 3) * kTable8Bytes;
    walk_chunks(x, count, mask, frame_shift_,
                [&](int32_t off, int32_t n) { convert8<true>(table, palette_map_, n, src + off, dst + off); });
}
