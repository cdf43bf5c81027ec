// The software render device: buffers and masks, the screen mapping, and the scene end's area
// sampling and depth clearing under the change masks.
#include "render/device/RenderDeviceSoft.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fileformat/io/Bytes.h"
#include "render/Config.h"
#include "render/device/View.h"
#include "render/raster/TLPolygonRasterizerSoft.h"

namespace {

// Calls fn(first, end) for each stretch of columns whose chunks are marked in `mask`, chunks being
// 2^shift columns wide, cut at `width`.
template <class Fn>
void for_each_marked(uint32_t mask, int32_t shift, int32_t width, Fn fn) {
    // Bit 0 is the leftmost chunk. With shift 3, width 20 and mask 0b110, chunk 0 is skipped and
    // chunks 1 and 2 give the single call fn(8, 20), their end of 24 being cut to the width.
    const int64_t chunk = int64_t(1) << shift;
    int64_t x = 0;
    while (mask != 0 && x < width) {
        if ((mask & 1) == 0) {
            mask >>= 1;
            x += chunk;
            continue;
        }
        // Neighbouring marked chunks are joined into one stretch, so the pixel loops run longer
        // between calls.
        int64_t end = x;
        while ((mask & 1) != 0) {
            mask >>= 1;
            end += chunk;
        }
        fn(int32_t(x), int32_t(std::min<int64_t>(end, width)));
        x = end;
    }
}

}  // namespace

CTvx_RenderDeviceSoft::CTvx_RenderDeviceSoft() = default;

// Defined here because the header only forward-declares the rasterizer, and deleting it through
// the unique_ptr needs the complete type.
CTvx_RenderDeviceSoft::~CTvx_RenderDeviceSoft() = default;

// Settings may arrive before the rasterizer exists, so the stored reference flag and render size
// are handed to it here. Later changes reach it through SetReferencePath and SetRenderSize.
bool CTvx_RenderDeviceSoft::Init() {
    rasterizer_ = std::make_unique<CTvx_TLPolygonRasterizerSoft>();
    rasterizer_->Init(this);
    rasterizer_->SetReferencePath(reference_);
    clipper_ = std::make_unique<CTvx_VVClipper>();
    clipper_->SetRenderDevice(this);
    if (render_width_ > 0) rasterizer_->SetRenderSize(render_width_, render_height_);
    return true;
}

uint32_t CTvx_RenderDeviceSoft::GetType() const { return tvx::fourcc("SOFT"); }

bool CTvx_RenderDeviceSoft::SetSuperSampling(int32_t x, int32_t y) {
    // resolve_line averages blocks of exactly 2 x 2, and other code tests the x factor alone to
    // tell whether supersampling is on, so mixed factors must not get in.
    if (!((x == 1 && y == 1) || (x == 2 && y == 2))) return false;
    return CTvx_RenderDevice::SetSuperSampling(x, y);
}

bool CTvx_RenderDeviceSoft::SetRenderSize(int32_t width, int32_t height) {
    // Everything is dropped before the new size is checked. A size that is empty or over the pixel
    // limit therefore leaves null pointers and zero sizes, which SceneEnd recognises by render_
    // being null.
    frame_.release();
    supersample_.release();
    depth_.release();
    frame_masks_.release();
    render_masks_.release();
    render_ = nullptr;
    render_current_ = render_previous_ = nullptr;
    width_ = height_ = render_width_ = render_height_ = 0;
    if (width <= 0 || height <= 0) return true;
    const int32_t sx = supersampling_x_, sy = supersampling_y_;
    if (int64_t(width) * sx * int64_t(height) * sy > tvx::render::kMaxRenderPixels) return false;
    width_ = width;
    height_ = height;
    render_width_ = width * sx;
    render_height_ = height * sy;
    if (rasterizer_) rasterizer_->SetRenderSize(render_width_, render_height_);
    // The 32 bits of a line's mask must span the whole width, so 2^s is the smallest power of two,
    // from 256 up, that covers it, and a chunk is 2^(s - 5) pixels. A width of 640 gives s = 10
    // and chunks of 32 pixels, 20 of them in use.
    int32_t s = 8;
    if (width > 256) {
        s = 9;
        while ((int64_t(1) << s) < width) ++s;
    }
    frame_shift_ = s - 5;
    // Render chunks are twice as wide under supersampling, so bit k marks the same part of the
    // picture in both mask sets and SceneEnd can copy masks across unchanged.
    render_shift_ = frame_shift_ + (sx == 2 ? 1 : 0);
    frame_.reserve(int64_t(width) * height);
    frame_masks_.reserve(2 * int64_t(height));
    depth_.reserve(int64_t(render_width_) * render_height_);
    // With all chunks marked, the first scene end and blit treat the whole picture as changed.
    std::fill_n(frame_masks_.data(), 2 * int64_t(height), 0xFFFFFFFFu);
    if (sx == 2) {
        supersample_.reserve(int64_t(render_width_) * render_height_);
        render_masks_.reserve(2 * int64_t(render_height_));
        std::fill_n(render_masks_.data(), 2 * int64_t(render_height_), 0xFFFFFFFFu);
        render_ = supersample_.data();
        render_current_ = render_masks_.data();
        render_previous_ = render_masks_.data() + render_height_;
    } else {
        // Without supersampling the render frame and its masks are the output frame and its masks,
        // not copies. A change through one name shows through the other.
        render_ = frame_.data();
        render_current_ = frame_masks_.data();
        render_previous_ = frame_masks_.data() + height;
    }
    return true;
}

bool CTvx_RenderDeviceSoft::Clear(uint32_t) { return true; }

bool CTvx_RenderDeviceSoft::Rasterize(CTvx_TLPrimitive* primitives, CTvx_TLPolygon* polygons) {
    if (!rasterizer_) return false;
    return rasterizer_->Rasterize(primitives, polygons);
}

// The mode and the destination are read by GetRenderRows at once, but the y scale and translation
// follow only at the next CreateMatrix. Set both before that call, or the rows and the mapping
// disagree.
bool CTvx_RenderDeviceSoft::SetMode(int32_t mode) {
    if (mode != 0 && mode != 1) return false;
    mode_ = mode;
    return true;
}

bool CTvx_RenderDeviceSoft::SetDestination(int32_t destination) {
    if (destination != 0 && destination != 1) return false;
    destination_ = destination;
    return true;
}

uint32_t* CTvx_RenderDeviceSoft::GetFBChangeCtrlPtr(uint32_t** previous) const {
    if (previous != nullptr) *previous = frame_masks_.data() != nullptr ? frame_masks_.data() + height_ : nullptr;
    return frame_masks_.data();
}

uint32_t* CTvx_RenderDeviceSoft::GetRBChangeCtrlPtr(uint32_t** previous) const {
    if (previous != nullptr) *previous = render_previous_;
    return render_current_;
}

// The result holds raw pointers and copied values. It goes stale at the next SetRenderSize, and
// its scales are those of the last CreateMatrix.
tvx::render::FillTarget CTvx_RenderDeviceSoft::GetFillTarget() const {
    tvx::render::FillTarget t;
    t.frame = GetRBPtr();
    // Line widths are kept in bytes, while the target counts 4-byte elements.
    t.frame_line = GetRBLineWidth() / 4;
    t.depth = GetZBPtr();
    t.depth_line = GetZBLineWidth() / 4;
    t.masks = GetRBChangeCtrlPtr(nullptr);
    t.mask_shift = GetRBShift();
    t.width = GetRenderWidth();
    GetRenderRows(t.row_first, t.row_end);
    t.x_scale = GetXScale();
    t.x_translation = GetXTranslation();
    t.y_scale = GetYScale();
    t.y_translation = GetYTranslation();
    t.z_scale = GetZScale();
    return t;
}

void CTvx_RenderDeviceSoft::GetRenderRows(int32_t& first, int32_t& end) const {
    first = 0;
    end = render_height_;
    if (mode_ == 1) {
        // The upper image gets the extra row of an odd height: 481 rows split into 0 to 240 and
        // 241 to 480.
        const int32_t half = (render_height_ + 1) >> 1;
        if (destination_ == 0) end = half;
        else first = half;
    }
}

void CTvx_RenderDeviceSoft::SetReferencePath(bool on) {
    reference_ = on;
    if (rasterizer_) rasterizer_->SetReferencePath(on);
}

// Besides returning the view's matrix, this sets the screen mapping, the depth scale and the
// clipper's near limit for the current size, mode and destination, so it has to run again after
// any of them changes.
CTvx_Matrix CTvx_RenderDeviceSoft::CreateMatrix() {
    const float w = float(render_width_), h = float(render_height_);
    x_translation_ = w / 2.0f;
    // Visible points have negative z, so dividing by z flips signs. The negative x scale undoes
    // that, while the positive y scale keeps the flip because rows count downwards.
    x_scale_ = -w / 2.0f;
    y_translation_ = y_scale_ = h / 2.0f;
    if (mode_ == 1) {
        const int32_t half = (render_height_ + 1) >> 1;
        // For 480 rows both halves get a y scale of 120, centred on row 120 for the upper image
        // and row 360 for the lower.
        if (destination_ == 0) {
            y_scale_ = y_translation_ = float(half) / 2.0f;
        } else {
            y_scale_ = float(render_height_ - half) / 2.0f;
            y_translation_ = float(half) + y_scale_;
        }
    }
    float zmin = -1e-10f;
    // The near plane lies at z = -near/far in the view volume, for example -0.003 for 0.15 and 50.
    // The bound of -1e-10 keeps the value below zero even for a near distance of 0.
    if (view_ != nullptr) zmin = std::min(-view_->GetNearClipPlane() / view_->GetFarClipPlane(), -1e-10f);
    z_clip_near_ = zmin;
    // Divided by z, this scale gives 2^30 at the near plane and shrinks towards the far plane,
    // matching a depth buffer where larger is nearer.
    z_scale_ = zmin * 1073741824.0f;
    if (clipper_) clipper_->SetZClipNear(zmin);
    if (view_ == nullptr) return CTvx_Matrix();
    float umin = 0, umax = 0, vmin = 0, vmax = 0;
    view_->GetUminUmax(umin, umax);
    view_->GetVminVmax(vmin, vmax);
    // The offset counts render pixels, and (umax - umin) / w is the window width of one pixel. A
    // window 1 wide over 640 pixels moves by 0.00078125 for an offset of 0.5.
    const float du = render_width_ > 0 ? (umax - umin) / w * offset_.x : 0.0f;
    const float dv = render_height_ > 0 ? (vmax - vmin) / h * offset_.y : 0.0f;
    view_->SetUminUmax(umin + du, umax + du);
    view_->SetVminVmax(vmin + dv, vmax + dv);
    const CTvx_Matrix m = view_->CreateMatrix();
    // The window is put back so that the offsets of successive calls do not add up in the view.
    view_->SetUminUmax(umin, umax);
    view_->SetVminVmax(vmin, vmax);
    return m;
}

void CTvx_RenderDeviceSoft::resolve_line(int32_t out_line, int32_t render_line, uint32_t mask) {
    uint32_t* out = frame_.data() + int64_t(out_line) * width_;
    const uint32_t* a = supersample_.data() + int64_t(render_line) * render_width_;
    const uint32_t* b = a + render_width_;
    for_each_marked(mask, frame_shift_, width_, [&](int32_t x0, int32_t x1) {
        int32_t x = x0;
#if defined(__SSE2__)
        // Four output pixels at a time: the even and odd pixels of both lines apart, their bytes
        // widened to 16-bit lanes and summed (below 1,024), then shifted and narrowed as the
        // scalar form does; the top byte is cleared.
        const __m128i zero = _mm_setzero_si128();
        // Takes pixels 0 and 2 of each register. The float casts only relabel the bits; nothing is
        // converted.
        const auto even = [](__m128i p, __m128i q) {
            return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(p), _mm_castsi128_ps(q), _MM_SHUFFLE(2, 0, 2, 0)));
        };
        const auto odd = [](__m128i p, __m128i q) {
            return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(p), _mm_castsi128_ps(q), _MM_SHUFFLE(3, 1, 3, 1)));
        };
        // A line's start depends on the width and need not fall on a 16-byte boundary, so the
        // loads and the store are the unaligned kind.
        const auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        for (; x + 4 <= x1; x += 4) {
            const __m128i a0 = load(a + 2 * x), a1 = load(a + 2 * x + 4);
            const __m128i b0 = load(b + 2 * x), b1 = load(b + 2 * x + 4);
            const __m128i s0 = even(a0, a1), s1 = odd(a0, a1), s2 = even(b0, b1), s3 = odd(b0, b1);
            const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(s0, zero), _mm_unpacklo_epi8(s1, zero)),
                                             _mm_add_epi16(_mm_unpacklo_epi8(s2, zero), _mm_unpacklo_epi8(s3, zero)));
            const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(s0, zero), _mm_unpackhi_epi8(s1, zero)),
                                             _mm_add_epi16(_mm_unpackhi_epi8(s2, zero), _mm_unpackhi_epi8(s3, zero)));
            const __m128i sum = _mm_packus_epi16(_mm_srli_epi16(lo, 2), _mm_srli_epi16(hi, 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_and_si128(sum, _mm_set1_epi32(0x00FFFFFF)));
        }
#endif
        // Finishes a stretch that the width cuts to a length not divisible by four, or does all of
        // it without SSE2.
        for (; x < x1; ++x) {
            const uint32_t p0 = a[2 * x], p1 = a[2 * x + 1], p2 = b[2 * x], p3 = b[2 * x + 1];
            // Red and blue share one word and green has its own: every channel sum fits in 10 bits.
            const uint32_t rb = (p0 & 0xFF00FFu) + (p1 & 0xFF00FFu) + (p2 & 0xFF00FFu) + (p3 & 0xFF00FFu);
            const uint32_t g = (p0 & 0xFF00u) + (p1 & 0xFF00u) + (p2 & 0xFF00u) + (p3 & 0xFF00u);
            // After the shift the two low bits of the red sum sit in bits 14 and 15, and the mask
            // removes them. Averages are cut, not rounded: 255, 255, 255 and 0 give 191.
            out[x] = ((rb >> 2) & 0xFF00FFu) | ((g >> 2) & 0xFF00u);
        }
    });
}

void CTvx_RenderDeviceSoft::clear_depth_line(int32_t render_line, uint32_t mask) {
    int32_t* z = depth_.data() + int64_t(render_line) * render_width_;
    for_each_marked(mask, render_shift_, render_width_,
                    [z](int32_t x0, int32_t x1) { std::fill(z + x0, z + x1, 0); });
}

bool CTvx_RenderDeviceSoft::SceneEnd() {
    CTvx_RenderDevice::SceneEnd();
    if (render_ == nullptr) return true;
    int32_t first = 0, end = 0;
    GetRenderRows(first, end);
    if (supersampling_x_ == 2) {
        // Output rows of this destination; with an odd height the row that pairs the last line of
        // the upper image with the first of the lower is resolved again by the lower pass, when
        // both halves are drawn.
        int32_t out_first = 0, out_end = height_;
        if (mode_ == 1) {
            const int32_t half = (render_height_ + 1) >> 1;
            if (destination_ == 0) out_end = std::min(height_, (half + 1) >> 1);
            else out_first = half >> 1;
        }
        uint32_t* frame_current = frame_masks_.data();
        for (int32_t i = out_first; i < out_end; ++i) {
            const int32_t k = 2 * i;
            // The previous marks count as well: a chunk drawn last time but not now must be
            // resolved again so that background replaces the old picture.
            const uint32_t m = render_current_[k] | render_previous_[k] | render_current_[k + 1] | render_previous_[k + 1];
            frame_current[i] = m;
            resolve_line(i, k, m);
        }
    }
    // This relies on the fillers marking each chunk they draw in, since depth left in an unmarked
    // one would carry over into the next scene. Rows of the other destination keep their depth.
    for (int32_t line = first; line < end; ++line)
        clear_depth_line(line, render_current_[line] | render_previous_[line]);
    return true;
}
