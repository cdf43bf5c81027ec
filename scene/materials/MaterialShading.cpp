// The material's shading set-up: render-mode word, shade and highlight tables, specular map,
// packed colours, the Dot3 normal map of the bump texture, and the table evaluators.
#include "scene/materials/Material.h"

#include "fileformat/io/Bytes.h"
#include "scene/materials/LightTables.h"
#include "scene/materials/ShadingMath.h"
#include "scene/textures/TexCI32.h"
#include "scene/textures/Texture.h"
#include "scene/WorldRootServices.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

using tvx::scene::clamp_unit;
using tvx::scene::pack_rgb;
using tvx::scene::rounded_channel;
using tvx::scene::truncated_channel;

constexpr int kN = CTvx_Material::kTableSize;
constexpr int kSide = CTvx_Material::kSpecularMapSide;

// Transparency from which a material's polygons go to the transparent list: one step of 255.
constexpr float kTransparentFrom = 0.003921569f;
// The mapping of the mesh processor's highlight coordinates onto the 32-texel specular map
// (coordinate x scale + offset); stored worlds were shaded with exactly these constants.
constexpr float kSpecularScaleNumerator = 0.6698729f;
constexpr float kSpecularOffset = 0.484375f;
constexpr float kOneOver255 = 0.003921569f;
// The renderer never draws with a method above highlight shading.
constexpr uint32_t kHighestShadingMethod = 5;
constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Diffuse light term per light-angle byte: sin(b pi / 512) (the cosine of the angle), worked out
// in extended precision and rounded to float. It does not depend on the material.
const float* diffuse_terms() {
    static const auto table = [] {
        std::array<float, kN> t{};
        for (int b = 0; b < kN; ++b) {
            long double v = std::sin((long double)b * kPi / 512.0L);
            if (v < 0.0L) v = 0.0L;
            if (v > 1.0L) v = 1.0L;
            t[size_t(b)] = float(v);
        }
        return t;
    }();
    return table.data();
}

// Smoothness as the highlight formulas take it. Below or at 0 (and NaN) it acts as 0: every
// highlight term is then 1, as 0 itself gives, and no power of 0 turns infinite.
float usable_smoothness(float s) { return s > 0.0f ? s : 0.0f; }

// max(0, sin((b - 128) pi / 256)) per light-angle byte in extended precision: the bases of the
// highlight terms, the same for every material.
const long double* highlight_bases() {
    static const auto table = [] {
        std::array<long double, kN> t{};
        for (int b = 0; b < kN; ++b) {
            const long double base = std::sin((long double)(b - 128) * kPi / 256.0L);
            t[size_t(b)] = base < 0.0L ? 0.0L : base;
        }
        return t;
    }();
    return table.data();
}

// Highlight term per light-angle byte: base ^ smoothness in extended precision, rounded to float.
// The materials of a world mostly share their smoothness, so the last table is kept per thread.
void highlight_terms(float smoothness, float* out) {
    thread_local bool valid = false;
    thread_local uint32_t last_bits = 0;
    thread_local std::array<float, kN> last{};
    const uint32_t bits = std::bit_cast<uint32_t>(smoothness);
    if (!valid || bits != last_bits) {
        const long double s = smoothness;
        const long double* base = highlight_bases();
        for (int b = 0; b < kN; ++b) last[size_t(b)] = float(std::pow(base[b], s));
        last_bits = bits;
        valid = true;
    }
    std::copy(last.begin(), last.end(), out);
}

// Every entry of a table is written by Initialize, so a new one is not cleared first.
template <class T>
void allocate(std::unique_ptr<T[]>& table, size_t n) {
    if (!table) table = std::make_unique_for_overwrite<T[]>(n);
}

struct Rgb {
    double r, g, b;
};

// A value that is not a number (from a corrupt record) counts as 0, as its packed form does, so
// none reaches the float tables.
double number_or_zero(double v) { return v == v ? v : 0.0; }

// A channel limited to at most 1; there is no lower limit.
double at_most_one(double v) { return v > 1.0 ? 1.0 : number_or_zero(v); }
Rgb at_most_one(Rgb v) { return {at_most_one(v.r), at_most_one(v.g), at_most_one(v.b)}; }

uint32_t pack_truncated(Rgb v) {
    return pack_rgb(truncated_channel(v.r), truncated_channel(v.g), truncated_channel(v.b));
}
uint32_t pack_rounded(Rgb v) { return pack_rgb(rounded_channel(v.r), rounded_channel(v.g), rounded_channel(v.b)); }

// Four floats blue, green, red, 0, each times `scale`.
void store_bgr0(float* entry, Rgb v, double scale) {
    entry[0] = float(scale * v.b);
    entry[1] = float(scale * v.g);
    entry[2] = float(scale * v.r);
    entry[3] = 0.0f;
}

// The light-angle byte of a cosine: ACosInv[trunc(c * kCosineSteps)] >> 8, the index kept in the
// table. The product is taken in double precision, unlike the shaders' single-precision one.
int angle_byte(float c) {
    return ACosInv[tvx::scene::tables::acos_inv_index(tvx::ftoi(double(c) * tvx::scene::tables::kCosineSteps))] >> 8;
}

// trunc(255 h p + 0.5) of a highlight channel h (0..1) at the power p (0..1).
uint32_t highlight_byte(float h, double p) { return uint32_t(tvx::ftoi(255.0 * double(h) * p + 0.5)) & 0xFFu; }

// Luminance of a texel's low three bytes (blue, green, red).
int32_t luminance(uint32_t t) {
    return 46 * int32_t(t & 0xFF) + 130 * int32_t((t >> 8) & 0xFF) + 79 * int32_t((t >> 16) & 0xFF);
}

}  // namespace

void CTvx_Material::CalcRenderMode() {
    uint32_t method = render_method_internal_;
    if (method > kHighestShadingMethod) method = kHighestShadingMethod;
    if (method == 3) method = 4;
    uint32_t word = method * 16;
    if (texture_) word |= 1u;
    if (ref_texture_) word |= 2u;
    if (bump_texture_) word |= 4u;
    if (transparency_ >= kTransparentFrom) word |= 0x80u;
    uint32_t shader = ref_texture_ ? 8u : 0u;
    if (method == 4)
        shader += 2;
    else if (method == 5)
        shader += 6;
    render_mode_ = word | shader << 16;
}

void CTvx_Material::Initialize() {
    texture_ = attached_texture_.get();
    ref_texture_ = attached_ref_texture_.get();
    render_method_internal_ = render_method_;
    CalcRenderMode();

    allocate(shade_, kN);
    allocate(phong_add_, kN);
    allocate(phong_mul_, kN);
    allocate(phong_add_f_, size_t(kN) * 4);
    allocate(phong_mul_f_, size_t(kN) * 4);

    const float* L = diffuse_terms();
    const float smoothness = usable_smoothness(smoothness_);
    float P[kN];
    highlight_terms(smoothness, P);

    const double op = 1.0 - double(transparency_);
    const double ka = k_ambient_, kd = k_diffuse_, ks = k_specular_;
    const Rgb A{ambient_.r, ambient_.g, ambient_.b};
    const Rgb D{diffuse_.r, diffuse_.g, diffuse_.b};
    const Rgb S{specular_.r, specular_.g, specular_.b};
    // op ka A + op (1 - t) kd L D + ks P S per channel.
    auto lit = [&](int b, double diffuse_share) {
        const double l = L[b], p = P[b];
        return Rgb{op * ka * A.r + op * diffuse_share * kd * l * D.r + ks * p * S.r,
                   op * ka * A.g + op * diffuse_share * kd * l * D.g + ks * p * S.g,
                   op * ka * A.b + op * diffuse_share * kd * l * D.b + ks * p * S.b};
    };
    auto store_add = [&](int b, Rgb a) {
        store_bgr0(&phong_add_f_[size_t(b) * 4], a, 255.0);
        phong_add_[size_t(b)] = pack_truncated(a);
    };

    for (int b = 0; b < kN; ++b) shade_[size_t(b)] = pack_truncated(at_most_one(lit(b, 1.0)));

    texture_layers_ = (texture_ ? 1u : 0u) + (ref_texture_ ? 2u : 0u) + (bump_texture_ ? 4u : 0u);

    // The name, not an attached texture, decides: a material waiting for its texture is already
    // shaded for it.
    const double t = tex_opacity_;
    if (texture_name_) {
        for (int b = 0; b < kN; ++b) {
            store_add(b, at_most_one(lit(b, 1.0 - t)));
            const double m = number_or_zero(double(L[b]) * t * op);  // no limit here
            store_bgr0(&phong_mul_f_[size_t(b) * 4], Rgb{m, m, m}, 1.0);
            const uint32_t c = truncated_channel(m);
            phong_mul_[size_t(b)] = pack_rgb(c, c, c);
        }
    } else {
        for (int b = 0; b < kN; ++b) {
            const double l = L[b], p = P[b];
            store_add(b, at_most_one(Rgb{op * ka * A.r + ks * p * S.r, op * ka * A.g + ks * p * S.g,
                                         op * ka * A.b + ks * p * S.b}));
            const Rgb m = at_most_one(Rgb{kd * op * l * D.r, kd * op * l * D.g, kd * op * l * D.b});
            store_bgr0(&phong_mul_f_[size_t(b) * 4], m, 1.0);
            phong_mul_[size_t(b)] = pack_truncated(m);
        }
    }

    if (reflection_name_) {
        allocate(phong_mul_ref_, kN);
        allocate(phong_mul_ref_f_, size_t(kN) * 4);
        const double share = 1.0 - (texture_name_ ? t : 0.0);
        const double r = reflection_;
        const Rgb q = at_most_one(Rgb{r * S.r, r * S.g, r * S.b});
        const uint32_t packed = pack_rounded(q);
        for (int b = 0; b < kN; ++b) {
            store_add(b, at_most_one(lit(b, share)));
            store_bgr0(&phong_mul_ref_f_[size_t(b) * 4], q, 1.0);
            phong_mul_ref_[size_t(b)] = packed;
        }
    }

    // Highlight bounds: t is the cosine at which the highlight falls to one step of 255.
    const float k = k_specular_ * std::fmax(std::fmax(specular_.r, specular_.g), specular_.b);
    float fall = 1.0f;
    if (k > 0.0f) {
        const double x = 1.0 / (255.0 * double(k));
        if (smoothness > 0.0f)
            fall = float(std::pow(x, 1.0 / double(smoothness)));
        else
            fall = x < 1.0 ? 0.0f : 1.0f;  // the limit of x ^ (1 / s) as s falls to 0
    }
    // A highlight that never reaches one step of 255 (t of 1 or more) is no highlight: the
    // scale of an absent highlight, rather than the square root of 1 - t <= 0.
    if (fall < 1.0f)
        specular_scale_ = kSpecularScaleNumerator / float(std::sqrt(1.0 - double(fall)));
    else
        fall = 1.0f, specular_scale_ = 0.0f;
    specular_offset_ = kSpecularOffset;

    const CTvx_Color h(float(clamp_unit(ks * S.r)), float(clamp_unit(ks * S.g)), float(clamp_unit(ks * S.b)));
    build_specular_map(fall, h, smoothness);

    const double kd_tex = texture_ ? kd * (1.0 - t) : kd;
    ambient_col32_ = tvx::scene::opaque_colour_word(ka * A.r, ka * A.g, ka * A.b);
    diff_col32_ = tvx::scene::opaque_colour_word(kd_tex * D.r, kd_tex * D.g, kd_tex * D.b);
    diff_tex_col32_ = tvx::scene::opaque_colour_word(t * kd, t * kd, t * kd);
    ref_tex_col32_ = tvx::scene::opaque_colour_word(double(reflection_) * S.r, double(reflection_) * S.g,
                                                    double(reflection_) * S.b);

    CalcRenderMode();
    initialized_ = true;
}

void CTvx_Material::build_specular_map(float t, CTvx_Color h, float smoothness) {
    uint32_t* texels = specular_map_ ? specular_map_->Get32Bit() : nullptr;
    std::unique_ptr<uint32_t[]> fresh;
    if (!texels) {
        fresh = std::make_unique_for_overwrite<uint32_t[]>(size_t(kSide) * kSide);
        texels = fresh.get();
    }
    // The materials of a world mostly share their highlight, so the last map is kept per thread
    // and its parameters compared bit for bit.
    struct Key {
        float t, r, g, b, smoothness;
    };
    static_assert(sizeof(Key) == 5 * sizeof(float));
    thread_local bool valid = false;
    thread_local Key last{};
    thread_local std::array<uint32_t, size_t(kSide) * kSide> map{};
    const Key key{t, h.r, h.g, h.b, smoothness};
    if (!valid || std::memcmp(&key, &last, sizeof key) != 0) {
        const double spread = 1.0 - double(t);
        for (int y = 0; y < kSide; ++y) {
            const double dy = double(y) / 15.0 - 1.0;
            for (int x = 0; x < kSide; ++x) {
                const double dx = double(x) / 15.0 - 1.0;
                const double c = 1.0 - (dx * dx + dy * dy) * spread;
                uint32_t texel = 0;
                if (c > 0.0 && c >= double(t)) {
                    const double p = float(std::pow(c, double(smoothness)));
                    const uint32_t R = highlight_byte(h.r, p);
                    const uint32_t G = highlight_byte(h.g, p);
                    const uint32_t B = highlight_byte(h.b, p);
                    texel = (R << 24) + (R << 16) + (G << 8) + B;
                }
                map[size_t(y * kSide + x)] = texel;
            }
        }
        last = key;
        valid = true;
    }
    std::copy(map.begin(), map.end(), texels);
    if (fresh) specular_map_ = std::make_unique<CTvx_Texture>(kSide, kSide, fresh.release());
}

void CTvx_Material::CreateDot3Texture() {
    bump_used_for_dot3_ = bump_;
    if (!bump_texture_) return;
    const uint32_t* src = bump_texture_->Get32Bit();
    if (!src) return;
    const uint32_t w = bump_texture_->GetWidth(), h = bump_texture_->GetHeight();
    if (!dot3_ || dot3_->GetWidth() != w || dot3_->GetHeight() != h) {
        dot3_.reset();
        dot3_ = std::make_unique<CTvx_TexCI32>("Dot3", w, h, src);
        // The map is a copy of the bump texture's size: it takes its share of the world's budget,
        // and past it the material goes without, as when memory is short.
        if (const tvx::scene::WorldRootServices* root = tvx::scene::world_root_of(this))
            dot3_->ChargeTexels(root->GetBudget());
    }
    uint32_t* dst = dot3_->Get32Bit();
    if (!dst || dot3_->GetWidth() != w || dot3_->GetHeight() != h) return;

    // Exact in double: the bump has 24 significant bits, 75 adds 7, the luminance sums 18.
    const double k = double(bump_) * 75.0 / 131072.0;
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t yn = (y + 1) & (h - 1);
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t xn = (x + 1) & (w - 1);
            const int32_t c = luminance(src[size_t(y) * w + x]);
            const int32_t r = luminance(src[size_t(y) * w + xn]);
            const int32_t d = luminance(src[size_t(yn) * w + x]);
            const int32_t e = luminance(src[size_t(yn) * w + xn]);
            const double I = k * double(r + e - c - d);
            const double J = k * double(d + e - c - r);
            const double n = float(std::sqrt(I * I + J * J + 1.0));
            const uint32_t blue = uint32_t(tvx::ftoi(127.0 * I / n + 128.0)) & 0xFFu;
            const uint32_t green = uint32_t(tvx::ftoi(127.0 * J / n + 128.0)) & 0xFFu;
            const uint32_t red = uint32_t(tvx::ftoi(127.0 / n + 128.0)) & 0xFFu;
            uint32_t& out = dst[size_t(y) * w + x];
            out = (out & 0xFF000000u) | red << 16 | green << 8 | blue;
        }
    }
}

CTvx_Texture* CTvx_Material::GetDot3Texture() {
    // Compared bit for bit, so a bump that is not a number does not rebuild the map every frame.
    if (bump_texture_ && (bump_texture_->GetTouchCount() != bump_stamp_ ||
                          std::bit_cast<uint32_t>(bump_) != std::bit_cast<uint32_t>(bump_used_for_dot3_))) {
        bump_stamp_ = bump_texture_->GetTouchCount();
        CreateDot3Texture();
    }
    return dot3_.get();
}

CTvx_Color CTvx_Material::EvalAColor(float c) const {
    if (!shade_) return CTvx_Color();
    const uint32_t e = shade_[size_t(angle_byte(c))];
    return CTvx_Color(float((e >> 16) & 0xFF) / 255.0f, float((e >> 8) & 0xFF) / 255.0f, float(e & 0xFF) / 255.0f);
}

CTvx_Color CTvx_Material::EvalAColor2(float c) const {
    if (!phong_add_f_) return CTvx_Color();
    const float* e = &phong_add_f_[size_t(angle_byte(c)) * 4];
    return CTvx_Color(e[2] * kOneOver255, e[1] * kOneOver255, e[0] * kOneOver255);
}

CTvx_Color CTvx_Material::EvalMColor(float c) const {
    if (!phong_mul_f_) return CTvx_Color();
    const float* e = &phong_mul_f_[size_t(angle_byte(c)) * 4];
    return CTvx_Color(e[2], e[1], e[0]);
}

CTvx_Color CTvx_Material::EvalMColor2(float c) const {
    if (!phong_mul_ref_f_) return CTvx_Color();
    const float* e = &phong_mul_ref_f_[size_t(angle_byte(c)) * 4];
    return CTvx_Color(e[2], e[1], e[0]);
}
