// Colour blenders: parameter records and the fill rules of the four blenders. Sines, cosines,
// distances, slopes and row colours are single precision where they are formed; everything else
// runs in extended precision, as the stored worlds' pictures were made. The fills get those texels
// faster without changing one: values are formed in double precision where an error bound shows
// they decide as the extended ones do, and runs of equal texels are found rather than computed.
#include "scene/textures/ColorEnvelope.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "scene/textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

using ld = long double;

constexpr float kByteScale = 0.003921569f;  // 1/255 in single precision
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kThreeHalvesPi = 4.712389f;

// Rounding to single precision, with values beyond its range going to infinity as the hardware
// rounds them (a plain conversion leaves that case undefined).
float narrow(ld v) {
    if (v > ld(std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
    if (v < -ld(std::numeric_limits<float>::max())) return -std::numeric_limits<float>::infinity();
    return float(v);
}

// Truncation toward zero inside the 32-bit range without the rounding-mode switch a plain
// conversion costs on the extended-precision unit: adding 1.5 * 2^63 leaves the nearest integer in
// the sum's 64-bit significand (the default rounding), and one step toward zero makes it the
// truncation. `r` is that integer as an extended value, exact.
struct Whole {
    int32_t n;
    ld r;
};

constexpr ld kLowerRange = -2147483649.0L;  // exclusive bounds of the fast path
constexpr ld kUpperRange = 2147483648.0L;

inline Whole whole_part(ld x) {
    static_assert(std::numeric_limits<ld>::digits == 64, "extended precision expected");
    constexpr ld kMagic = 13835058055282163712.0L;  // 1.5 * 2^63
    const ld y = x + kMagic;
    ld r = y - kMagic;
    uint64_t bits;
    std::memcpy(&bits, &y, sizeof bits);  // the significand, integer bit included
    int64_t n = int64_t(bits - 0xC000000000000000ull);
    if (x >= 0 ? r > x : r < x) {
        const int step = x >= 0 ? -1 : 1;
        n += step;
        r += step;
    }
    return {int32_t(n), r};
}

// A float becoming an integer: truncation toward zero, with the non-finite values that degenerate
// parameters produce taken as 0.
int32_t to_int(ld v) { return std::isfinite(v) ? tvx::ftoi(v) : 0; }

// The colour byte of a component: floor(f * 255 + 0.5), low 8 bits.
int32_t colour_byte(float f) { return to_int(std::floor(ld(f) * 255 + 0.5L)) & 0xFF; }

struct Bytes3 {
    int32_t c[3];
};

Bytes3 colour_bytes(const CTvx_Color& colour) {
    return {{colour_byte(colour.r), colour_byte(colour.g), colour_byte(colour.b)}};
}

// The gradients' middle colour: the stored one, or per component the floor of the mean of the
// two ends' bytes.
Bytes3 middle_bytes(bool use_middle, const CTvx_Color& middle, const Bytes3& a, const Bytes3& b) {
    if (use_middle) return colour_bytes(middle);
    return {{(a.c[0] + b.c[0]) / 2, (a.c[1] + b.c[1]) / 2, (a.c[2] + b.c[2]) / 2}};
}

// The increment rule: truncation toward zero, plus one when the fraction is at least one half
// (so negative values simply truncate).
// Inside the 32-bit range the whole part is trunc(x) exactly, so the common case needs no library
// call; the rest keeps the general form.
uint32_t increment_wide(ld x) {
    if (!std::isfinite(x)) return 0;
    const int32_t t = tvx::ftoi(x);
    const bool up = x - std::trunc(x) >= 0.5L;
    return uint32_t(t) + (up ? 1u : 0u);
}

// True for an increment argument inside the exact fast range (NaN fails).
inline bool settled(ld x) { return x > kLowerRange && x < kUpperRange; }

inline uint32_t increment(ld x) {
    if (settled(x)) {
        const Whole t = whole_part(x);
        return uint32_t(t.n) + (x - t.r >= 0.5L ? 1u : 0u);
    }
    return increment_wide(x);
}

// The increment rule on a value formed in double precision whose extended-precision twin lies
// within (|x| + 0.5) * 2^-50 of it. True, with the whole number, when no rounding point of the rule
// (a half above zero, a whole number below) lies within four times that distance, so that the
// extended value gives the same whole number; false when the extended value must decide.
inline bool increment_near(double x, uint32_t& out) {
    if (!(x > -1073741824.0 && x < 1073741824.0)) return false;  // NaN fails too
    const double margin = (std::fabs(x) + 1.0) * 0x1p-48;
    if (x >= 0) {
        // At or above zero the rule is floor(x + 0.5); just below zero it gives 0 as well.
        const double y = x + 0.5;
        const int32_t n = int32_t(y);
        const double fraction = y - n;  // exact
        if (fraction <= margin || fraction >= 1.0 - margin) return false;
        out = uint32_t(n);
        return true;
    }
    const int32_t n = int32_t(x);  // truncation
    const double fraction = x - n;  // exact, in (-1, 0]
    if (fraction >= -margin || fraction <= -1.0 + margin) return false;
    out = uint32_t(n);
    return true;
}

// The whole part (truncation) of a value formed in double precision whose extended-precision twin
// lies within (|x| + 0.5) * 2^-50 of it: true when no whole number lies within four times that
// distance, so that the extended value has the same whole part.
inline bool whole_near(double x, int32_t& out) {
    if (!(x > -1073741824.0 && x < 1073741824.0)) return false;  // NaN fails too
    const double margin = (std::fabs(x) + 1.0) * 0x1p-48;
    const int32_t n = int32_t(x);
    const double fraction = std::fabs(x - n);  // exact, below 1
    if (fraction <= margin || fraction >= 1.0 - margin) return false;
    out = n;
    return true;
}

// The float nearest the square root of a sum of two squares of whole numbers below 2^33, as the
// extended-precision form rounds it (the sum exact or within a relative 2^-64, its root within
// another 2^-64, then rounded to a float), from the same sum and root in double precision (each
// square and the sum within a relative 2^-53 each, the root adding half that and 2^-53: all in all
// within four units of the double's last place of the exact root). False when the double root lies
// within sixteen such units of a point halfway between two floats, where the two forms could round
// to different floats.
inline bool root_to_float(double dx, double dy, float& out) {
    const double root = std::sqrt(dy * dy + dx * dx);
    uint64_t bits;
    std::memcpy(&bits, &root, sizeof bits);
    constexpr uint64_t kHalfFloatUnit = uint64_t(1) << 28;  // the 29 bits a float drops, halfway
    const uint64_t dropped = bits & (2 * kHalfFloatUnit - 1);
    if (dropped + 16 >= kHalfFloatUnit && dropped <= kHalfFloatUnit + 16) return false;
    out = float(root);
    return true;
}

// One component's increment from its value formed in double precision, the extended-precision
// form (`extended`) being formed only when the double one cannot decide. A non-finite double value
// comes from a non-finite slope or position (the magnitudes here stay far inside the double range),
// which the extended form shares, and gives 0. `settled` is cleared for a value outside the range
// where the rule moves one way.
template <class Extended>
inline uint32_t component(double x, const Extended& extended, bool& settled_out) {
    uint32_t n;
    if (increment_near(x, n)) return n;
    if (!std::isfinite(x)) {
        settled_out = false;
        return 0;
    }
    const ld xl = extended();
    if (!settled(xl)) settled_out = false;
    return increment(xl);
}

// A slope per unit of position; a zero or degenerate span gives a flat colour instead of an
// infinity.
float slope(ld rise, ld run) {
    if (run == 0) return 0.0f;
    const ld q = rise / run;
    return std::isfinite(q) ? narrow(q) : 0.0f;
}

// Components are added without clamping and packed as R << 16 | G << 8 | B.
uint32_t pack(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

uint32_t pack(const Bytes3& c) { return pack(uint32_t(c.c[0]), uint32_t(c.c[1]), uint32_t(c.c[2])); }

CTvx_Color colour_from_word(uint32_t w) {
    return CTvx_Color(float((w >> 16) & 0xFF) * kByteScale, float((w >> 8) & 0xFF) * kByteScale,
                      float(w & 0xFF) * kByteScale);
}

CTvx_Color read_colour(CTvx_HunkFile* file) {
    uint32_t w = 0;
    file->Get(w);
    return colour_from_word(w);
}

// Position along a direction given by the float pair (s, c), measured from the corner where the
// direction starts; rows count upward from the last row for upward directions. Each coordinate is a
// column term plus a row term, each an exact product, so tabling the column terms once and adding
// the row term per texel gives the same sums as forming both per texel.
struct Axis {
    ld along;   // the linear gradient's P, the checker's U
    ld across;  // the checker's V
};

class Positions {
public:
    // False when the column table cannot be had.
    bool Init(float s, float c, uint32_t w, uint32_t h) {
        s_ = s;
        c_ = c;
        h1_ = ld(h) - 1;
        const ld w1 = ld(w) - 1;
        quadrant_ = c >= 0 && s >= 0 ? 1 : c >= 0 && s < 0 ? 2 : c < 0 && s <= 0 ? 3 : c < 0 && s > 0 ? 4 : 0;
        try {
            columns_.resize(w);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (uint32_t j = 0; j < w; ++j) {
            const ld jj = j;
            switch (quadrant_) {
            case 1:
            case 4:
                columns_[j] = {jj * s, jj * c};
                break;
            case 2:
            case 3:
                columns_[j] = {-(w1 - jj) * s, -(w1 - jj) * c};
                break;
            default:
                columns_[j] = {0, 0};
            }
        }
        return true;
    }
    Axis Row(uint32_t i) const {
        const ld ii = i;
        switch (quadrant_) {
        case 1:
        case 2:
            return {(h1_ - ii) * c_, -((h1_ - ii) * s_)};
        case 3:
            return {-(ii * c_), ii * s_};
        case 4:
            return {-(ii * c_), ii * s_};
        default:
            return {0, 0};
        }
    }
    const Axis* Columns() const { return columns_.data(); }

private:
    float s_ = 0, c_ = 0;
    ld h1_ = 0;
    int quadrant_ = 0;
    std::vector<Axis> columns_;
};

// ---- runs of equal texels ----
//
// A gradient's or the checker's texel is a function of a few quantities that, along a row, each
// move one way only: a position that grows with the column, a component
// that grows or shrinks with the position, a whole part that follows its value. Two texels of a
// line with the same outcome of all these decisions therefore have only that outcome between them,
// and the run between is filled without being computed. The texels that are computed are computed
// by the very expressions the per-texel rules state, so the picture is the same texel for texel;
// only how many are computed follows the picture (its number of runs) rather than its size.

// What one texel's value was decided by. `settled` says that every quantity behind the decision
// lies where it moves one way with its input (finite, inside the range the increment rule and the
// whole part handle exactly); a texel outside that range is never the end of a filled run.
struct Decision {
    uint32_t part[4];
    bool settled;

    // Compared as two words, without branches: this runs once for every texel computed.
    bool Agrees(const Decision& o) const {
        uint64_t a[2], b[2];
        std::memcpy(a, part, sizeof a);
        std::memcpy(b, o.part, sizeof b);
        return settled & o.settled & (a[0] == b[0]) & (a[1] == b[1]);
    }
};

struct Texel {
    uint32_t word;
    Decision decision;
};

// A row of texels, or a column (`stride` words apart).
class Line {
public:
    explicit Line(uint32_t* out, ptrdiff_t stride = 1) : out_(out), stride_(stride) {}

    // Walks the row with a stride that doubles while the texel at its end agrees with the last
    // one computed (the stretch between is filled) and drops back to one texel when it does not
    // (the stretch is then halved down to its runs). Where the runs keep coming out shorter than a
    // few texels, a block is computed texel after texel instead, as the plain loop would, so that a
    // row without runs costs no more than that loop; a row of a few texels is computed that way
    // whole. Each texel is computed at most once.
    // `eval` gives a texel with its decision, `word` the texel alone (the plain per-texel form).
    template <class Eval, class Word>
    void Fill(int64_t first, int64_t last, const Eval& eval, const Word& word) {
        constexpr int kShortRunsBeforeBlock = 2;
        constexpr int64_t kBlock = 256;
        constexpr int64_t kLongRun = 16;
        constexpr int64_t kShortRow = 16;
        if (first > last) return;
        if (last - first < kShortRow) {
            for (int64_t j = first; j <= last; ++j) Put(j, word(j));
            return;
        }
        int64_t at = first;
        Texel here = eval(at);
        Put(at, here.word);
        int64_t stride = 1;
        int short_runs = 0;
        while (at < last) {
            if (short_runs >= kShortRunsBeforeBlock) {
                const int64_t end = std::min(at + kBlock, last);
                for (int64_t j = at + 1; j < end; ++j) Put(j, word(j));
                here = eval(end);
                Put(end, here.word);
                at = end;
                stride = 1;
                short_runs = 0;
                continue;
            }
            const int64_t next = std::min(at + stride, last);
            const Texel there = eval(next);
            Put(next, there.word);
            if (here.decision.Agrees(there.decision)) {
                Run(at, next, here.word);
                if (stride >= kLongRun) short_runs = 0;
                stride *= 2;
            } else {
                Between(at, here, next, there, eval);
                if (stride <= kLongRun) ++short_runs;
                stride = 1;
            }
            at = next;
            here = there;
        }
    }

private:
    [[gnu::always_inline]] void Put(int64_t k, uint32_t word) { out_[k * stride_] = word; }

    // Texels lo + 1 to hi - 1 become `word`. Along a row the run is copied onto itself in doubling
    // pieces: a few block copies instead of a store per texel.
    void Run(int64_t lo, int64_t hi, uint32_t word) {
        if (stride_ != 1 || hi - lo <= 8) {
            for (int64_t k = lo + 1; k < hi; ++k) Put(k, word);
            return;
        }
        uint32_t* const run = out_ + lo + 1;
        const size_t n = size_t(hi - lo - 1);
        run[0] = word;
        for (size_t done = 1; done < n;) {
            const size_t piece = std::min(done, n - done);
            std::memcpy(run + done, run, piece * sizeof *run);
            done += piece;
        }
    }

    template <class Eval>
    void Between(int64_t lo, Texel a, int64_t hi, const Texel& b, const Eval& eval) {
        // Depth is at most the bit length of the stretch; the upper halves loop here.
        while (hi - lo > 1) {
            if (a.decision.Agrees(b.decision)) {
                Run(lo, hi, a.word);
                return;
            }
            const int64_t mid = lo + (hi - lo) / 2;
            const Texel m = eval(mid);
            Put(mid, m.word);
            Between(lo, a, mid, m, eval);
            lo = mid;
            a = m;
        }
    }

    uint32_t* out_;
    ptrdiff_t stride_;
};

// Fills a texture whose texel in row i, column j is a function of the column's and the row's
// position terms, each of which moves one way along its axis. A texture at least as wide as tall
// (or wider than a few cache lines) is filled by rows; a narrow tall one by columns, in bands of
// rows so that the columns of a band share their cache lines.
template <class TexelAt, class WordAt>
void fill_lines(uint32_t* texels, uint32_t w, uint32_t h, const Positions& positions, const TexelAt& texel_at,
                const WordAt& word_at) {
    constexpr uint32_t kNarrow = 64;
    constexpr uint32_t kBand = 1024;
    const Axis* columns = positions.Columns();
    if (w >= h || w > kNarrow) {
        for (uint32_t i = 0; i < h; ++i) {
            const Axis row = positions.Row(i);
            // Held by value: the plain form runs for every texel of a stretch without runs.
            Line(texels + size_t(i) * w)
                .Fill(
                    0, int64_t(w) - 1, [&](int64_t j) { return texel_at(columns[j], row); },
                    [columns, row, word_at](int64_t j) { return word_at(columns[j], row); });
        }
        return;
    }
    for (uint32_t band = 0; band < h; band += kBand) {
        const int64_t last = int64_t(std::min(h - band, kBand)) + band - 1;
        for (uint32_t j = 0; j < w; ++j) {
            const Axis column = columns[j];
            Line(texels + j, ptrdiff_t(w))
                .Fill(
                    band, last, [&](int64_t i) { return texel_at(column, positions.Row(uint32_t(i))); },
                    [&positions, column, word_at](int64_t i) { return word_at(column, positions.Row(uint32_t(i))); });
        }
    }
}

}  // namespace

// ---- envelope ----

CTvx_ColorEnvelope* CTvx_ColorEnvelope::Create(int16_t type) {
    switch (type) {
    case kLinearGradient:
        return new (std::nothrow) CTvx_ColorBlenderLinearGradient;
    case kRadialGradient:
        return new (std::nothrow) CTvx_ColorBlenderRadialGradient;
    case kChecker:
        return new (std::nothrow) CTvx_ColorBlenderChecker;
    case kCornerGradient:
        return new (std::nothrow) CTvx_ColorBlenderCornerGradient;
    default:
        return nullptr;
    }
}

CTvx_ColorEnvelope* CTvx_ColorEnvelope::Clone(const CTvx_ColorEnvelope* envelope) {
    if (!envelope) return nullptr;
    CTvx_ColorEnvelope* copy = Create(envelope->GetType());
    if (!copy) return nullptr;
    switch (envelope->GetType()) {
    case kLinearGradient:
        static_cast<CTvx_ColorBlenderLinearGradient*>(copy)->params =
            static_cast<const CTvx_ColorBlenderLinearGradient*>(envelope)->params;
        break;
    case kRadialGradient:
        static_cast<CTvx_ColorBlenderRadialGradient*>(copy)->params =
            static_cast<const CTvx_ColorBlenderRadialGradient*>(envelope)->params;
        break;
    case kChecker:
        static_cast<CTvx_ColorBlenderChecker*>(copy)->params =
            static_cast<const CTvx_ColorBlenderChecker*>(envelope)->params;
        break;
    case kCornerGradient:
        static_cast<CTvx_ColorBlenderCornerGradient*>(copy)->params =
            static_cast<const CTvx_ColorBlenderCornerGradient*>(envelope)->params;
        break;
    }
    return copy;
}

CTvx_ColorEnvelope* CTvx_ColorEnvelope::ChangeType(CTvx_ColorEnvelope* envelope, int16_t type) {
    if (envelope && envelope->GetType() == type) return envelope;
    CTvx_ColorEnvelope* fresh = Create(type);
    if (!fresh) return envelope;
    delete envelope;
    fresh->Update();
    return fresh;
}

// ---- blender ----

bool CTvx_ColorBlender::Load(CTvx_HunkFile* file) {
    return tvx::read_tagged_records(
        file, [](uint32_t type) { return type == tvx::fourcc("7475"); },
        [this](uint32_t, CTvx_HunkFile& sub) {
            LoadParameters(&sub);
            return true;
        });
}

bool CTvx_ColorBlender::Target(uint32_t*& texels, uint32_t& width, uint32_t& height) const {
    if (!target_) return false;
    texels = target_->Get32Bit();
    width = target_->GetWidth();
    height = target_->GetHeight();
    return texels && width && height;
}

// ---- linear gradient ----

void CTvx_ColorBlenderLinearGradient::LoadParameters(CTvx_HunkFile* file) {
    params.start = read_colour(file);
    params.end = read_colour(file);
    params.middle = read_colour(file);
    file->Get(params.angle);
    file->Get(params.balance);
    file->Get(params.use_middle);
}

void CTvx_ColorBlenderLinearGradient::Update() {
    uint32_t* texels;
    uint32_t w, h;
    if (!Target(texels, w, h)) return;
    const ld a = params.angle;
    const ld t = params.balance;
    const float S = float(std::sin(a)), C = float(std::cos(a));
    const ld q = ld(kHalfPi) - a;
    const float s = float(std::sin(q)), c = float(std::cos(q));
    const ld W = w, H = h;

    ld L = 0;
    if (C >= 0 && S >= 0)
        L = W * s + H * c;
    else if (S >= 0)
        L = -W * s + H * c;
    else if (a >= ld(kPi) && a <= ld(kThreeHalvesPi))
        L = -W * s - H * c;
    else if (C >= 0)
        L = W * s - H * c;
    const ld F = L * t;

    const Bytes3 start = colour_bytes(params.start), end = colour_bytes(params.end);
    const Bytes3 middle = middle_bytes(params.use_middle, params.middle, start, end);
    float k1[3], k2[3];
    for (int k = 0; k < 3; ++k) {
        k1[k] = slope(middle.c[k] - start.c[k], F);
        k2[k] = slope(end.c[k] - middle.c[k], L * (1 - t));
    }

    // The slopes widened once, exactly: a subnormal float read into arithmetic costs the processor
    // a slow assist every time, as does extended arithmetic on an infinity or NaN, which a
    // non-finite F is kept away from.
    double k1_d[3], k2_d[3];
    ld k1_l[3], k2_l[3];
    for (int k = 0; k < 3; ++k) k1_d[k] = k1_l[k] = k1[k], k2_d[k] = k2_l[k] = k2[k];
    const bool finite_F = std::isfinite(F);

    Positions positions;
    if (!positions.Init(s, c, w, h)) return;
    // Along a row or a column P moves one way; on each side of F every component moves one way
    // with P.
    auto texel = [&](const Axis& column, const Axis& row) {
        const ld P = column.along + row.along;
        const bool first_part = P <= F;
        Texel t;
        if (!first_part && !finite_F) {
            // Past an infinite or undefined F every increment is 0 (the rule's value for a
            // non-finite product): the middle colour, on the whole row.
            t.decision = {{0, 0, 0, 0}, true};
            t.word = 0xFF000000u | pack(middle);
            return t;
        }
        const double along_d = first_part ? double(P) : double(P - F);
        const ld* k = first_part ? k1_l : k2_l;
        const double* k_d = first_part ? k1_d : k2_d;
        const Bytes3& base = first_part ? start : middle;
        t.decision.settled = true;
        uint32_t comp[3];
        for (int q = 0; q < 3; ++q) {
            // The double product rounds twice by a relative 2^-53, the extended one once by 2^-64.
            t.decision.part[q] =
                component(along_d * k_d[q], [&] { return (first_part ? P : P - F) * k[q]; }, t.decision.settled);
            comp[q] = uint32_t(base.c[q]) + t.decision.part[q];
        }
        t.decision.part[3] = first_part;
        t.word = 0xFF000000u | pack(comp[0], comp[1], comp[2]);
        return t;
    };
    // The plain per-texel form, for stretches without runs; what it needs is held by value, as it
    // runs for every texel of such a stretch.
    auto word = [F, finite_F, k1_l, k2_l, start, middle](const Axis& column, const Axis& row) {
        const ld P = column.along + row.along;
        uint32_t comp[3];
        if (P <= F) {
            for (int q = 0; q < 3; ++q) comp[q] = uint32_t(start.c[q]) + increment(P * k1_l[q]);
        } else if (!finite_F) {
            return 0xFF000000u | pack(middle);  // as above, without arithmetic on a non-finite value
        } else {
            const ld past = P - F;
            for (int q = 0; q < 3; ++q) comp[q] = uint32_t(middle.c[q]) + increment(past * k2_l[q]);
        }
        return 0xFF000000u | pack(comp[0], comp[1], comp[2]);
    };
    fill_lines(texels, w, h, positions, texel, word);
    target_->Invalidate();
}

// ---- radial gradient ----

void CTvx_ColorBlenderRadialGradient::LoadParameters(CTvx_HunkFile* file) {
    params.inner = read_colour(file);
    params.outer = read_colour(file);
    params.middle = read_colour(file);
    file->Get(params.centre_x);
    file->Get(params.centre_y);
    file->Get(params.balance);
    file->Get(params.use_middle);
}

void CTvx_ColorBlenderRadialGradient::Update() {
    uint32_t* texels;
    uint32_t w, h;
    if (!Target(texels, w, h)) return;
    const ld t = params.balance;
    const ld W = w, H = h;
    // The centre cell, as unsigned integers taken back to floats.
    const float cx = float(uint32_t(to_int(ld(params.centre_x) * W)));
    const float cy = float(uint32_t(to_int(ld(params.centre_y) * H)));
    auto distance = [&](ld x, ld y) {
        const ld dx = cx - x, dy = cy - y;
        return narrow(std::sqrt(dx * dx + dy * dy));
    };
    const float R = std::max({distance(0, 0), distance(W - 1, 0), distance(0, H - 1), distance(W - 1, H - 1)});
    const float r = narrow(R * t);

    const Bytes3 inner = colour_bytes(params.inner), outer = colour_bytes(params.outer);
    const Bytes3 middle = middle_bytes(params.use_middle, params.middle, inner, outer);
    float k1[3], k2[3];
    for (int k = 0; k < 3; ++k) {
        k1[k] = slope(middle.c[k] - inner.c[k], r);
        k2[k] = slope(outer.c[k] - middle.c[k], R * (1 - t));
    }

    // The slopes and r widened once, exactly (a subnormal float read into arithmetic costs the
    // processor a slow assist every time).
    double k1_d[3], k2_d[3];
    ld k1_l[3], k2_l[3];
    for (int k = 0; k < 3; ++k) k1_d[k] = k1_l[k] = k1[k], k2_d[k] = k2_l[k] = k2[k];
    const double r_d = r;
    const ld r_l = r;
    const bool finite_r = std::isfinite(r);

    // A texel from its offsets from the centre cell. The distance moves one way along a row or a
    // column on either side of the centre's column or row, and on each side of r every component
    // moves one way with the distance.
    auto texel = [&](int64_t i, int64_t j) {
        float d;
        const double dy_d = double(cy) - double(i), dx_d = double(cx) - double(j);  // below 2^33, exact
        if (!root_to_float(dx_d, dy_d, d)) {
            const ld dy = ld(cy) - i, dx = ld(cx) - j;
            d = narrow(std::sqrt(dy * dy + dx * dx));
        }
        const bool outside = d > r;
        if (outside && !finite_r) {
            // Beyond an inner radius of minus infinity every increment is 0 (the rule's value for
            // a non-finite product): the middle colour, everywhere.
            Texel t;
            t.decision = {{0, 0, 0, 1}, true};
            t.word = 0xFF000000u | pack(middle);
            return t;
        }
        const double along_d = outside ? double(d) - r_d : double(d);
        const ld* k = outside ? k2_l : k1_l;
        const double* k_d = outside ? k2_d : k1_d;
        const Bytes3& base = outside ? middle : inner;
        Texel t;
        t.decision.settled = true;
        uint32_t comp[3];
        for (int q = 0; q < 3; ++q) {
            // Both forms round at most twice, each by a relative 2^-53 or 2^-64.
            t.decision.part[q] = component(
                along_d * k_d[q], [&] { return (outside ? ld(d) - r_l : ld(d)) * k[q]; }, t.decision.settled);
            comp[q] = uint32_t(base.c[q]) + t.decision.part[q];
        }
        t.decision.part[3] = outside;
        t.word = 0xFF000000u | pack(comp[0], comp[1], comp[2]);
        return t;
    };
    // The plain per-texel form, for stretches without runs; what it needs is held by value, as it
    // runs for every texel of such a stretch.
    auto word = [cx, cy, r, r_l, finite_r, k1_l, k2_l, inner, middle](int64_t i, int64_t j) {
        const ld dy = ld(cy) - i, dx = ld(cx) - j;
        const float d = narrow(std::sqrt(dy * dy + dx * dx));
        uint32_t comp[3];
        if (d > r && !finite_r) {
            return 0xFF000000u | pack(middle);  // as above, without arithmetic on an infinity
        } else if (d > r) {
            const ld past = ld(d) - r_l;
            for (int q = 0; q < 3; ++q) comp[q] = uint32_t(middle.c[q]) + increment(past * k2_l[q]);
        } else {
            for (int q = 0; q < 3; ++q) comp[q] = uint32_t(inner.c[q]) + increment(ld(d) * k1_l[q]);
        }
        return 0xFF000000u | pack(comp[0], comp[1], comp[2]);
    };

    // A texel depends on the squares of its offsets from the centre cell only, so a row or column
    // mirrored across the centre is an exact copy of one already made.
    const int64_t centre_x = int64_t(cx), centre_y = int64_t(cy);
    constexpr uint32_t kNarrow = 64;
    constexpr uint32_t kBand = 1024;
    if (w >= h || w > kNarrow) {
        const int64_t last = int64_t(w) - 1;
        for (uint32_t i = 0; i < h; ++i) {
            uint32_t* out = texels + size_t(i) * w;
            const int64_t twin_row = 2 * centre_y - i;
            if (twin_row >= 0 && twin_row < i) {
                std::memcpy(out, texels + size_t(twin_row) * w, size_t(w) * sizeof *out);
                continue;
            }
            auto along_row = [&](int64_t j) { return texel(i, j); };
            auto word_along_row = [word, i](int64_t j) { return word(i, j); };
            Line line(out);
            line.Fill(0, std::min(centre_x, last), along_row, word_along_row);
            const int64_t mirrored_end = std::min(2 * centre_x, last);
            for (int64_t j = centre_x + 1; j <= mirrored_end; ++j) out[j] = out[2 * centre_x - j];
            line.Fill(2 * centre_x + 1, last, along_row, word_along_row);
        }
    } else {
        // A narrow tall texture by columns, in bands of rows so that the columns of a band share
        // their cache lines.
        for (uint32_t band = 0; band < h; band += kBand) {
            const int64_t first = band, last = int64_t(std::min(h - band, kBand)) + band - 1;
            for (uint32_t j = 0; j < w; ++j) {
                uint32_t* out = texels + j;
                const int64_t twin_column = 2 * centre_x - j;
                if (twin_column >= 0 && twin_column < j) {
                    for (int64_t i = first; i <= last; ++i) out[i * w] = out[i * w + (twin_column - j)];
                    continue;
                }
                auto along_column = [&](int64_t i) { return texel(i, j); };
                auto word_along_column = [word, j](int64_t i) { return word(i, j); };
                Line line(out, ptrdiff_t(w));
                line.Fill(first, std::min(centre_y, last), along_column, word_along_column);
                const int64_t mirrored_end = std::min(2 * centre_y, last);
                for (int64_t i = std::max(centre_y + 1, first); i <= mirrored_end; ++i)
                    out[i * w] = out[(2 * centre_y - i) * w];
                line.Fill(std::max(2 * centre_y + 1, first), last, along_column, word_along_column);
            }
        }
    }
    target_->Invalidate();
}

// ---- checker ----

void CTvx_ColorBlenderChecker::LoadParameters(CTvx_HunkFile* file) {
    params.first = read_colour(file);
    params.second = read_colour(file);
    file->Get(params.cell_width);
    file->Get(params.cell_height);
    file->Get(params.angle);
}

namespace {

// The checker's side and whole part of a cell coordinate formed in double precision (one rounding
// of the position and one of the product, each a relative 2^-53, against one of 2^-64 in extended
// precision; the reflection 1 - X adds one more to each): false when the coordinate lies so near
// zero that its side is in doubt, or its reflection so near a whole number that its whole part
// is.
bool side_and_whole(double x, bool& negative, int32_t& whole) {
    if (!(std::fabs(x) > (std::fabs(x) + 1.0) * 0x1p-48)) return false;  // NaN fails too
    negative = x < 0;
    return whole_near(negative ? 1.0 - x : x, whole);
}

}  // namespace

void CTvx_ColorBlenderChecker::Update() {
    uint32_t* texels;
    uint32_t w, h;
    if (!Target(texels, w, h)) return;
    const ld W = w, H = h;
    // Cells per texel, in single precision: 1 / (0.1 * 20) is then exactly one half, so the
    // default cells are 2 x 2 texels on a 20 x 20 texture. A cell wider than the texture, or a
    // zero or degenerate size, gives cells of two texels.
    auto per_texel = [](ld extent) {
        const float e = narrow(1.0L / extent);
        return std::isfinite(e) && e <= 1.0f ? e : 0.5f;
    };
    const float ex = per_texel(ld(params.cell_width) * W);
    const float ey = per_texel(ld(params.cell_height) * H);
    // The cell factors widened once, exactly: a subnormal float read into arithmetic costs the
    // processor a slow assist every time.
    const ld ex_l = ex, ey_l = ey;
    const double ex_d = ex, ey_d = ey;
    const ld q = ld(kHalfPi) - ld(params.angle);
    const float s = float(std::sin(q)), c = float(std::cos(q));
    const uint32_t first = pack(colour_bytes(params.first));
    const uint32_t second = pack(colour_bytes(params.second));

    Positions positions;
    if (!positions.Init(s, c, w, h)) return;
    // Along a row or a column U and V move one way, so X and Y do on either side of zero, and so
    // do their whole parts.
    auto texel = [ex_l, ey_l, ex_d, ey_d, first, second](const Axis& column, const Axis& row) {
        const ld V = column.across + row.across, U = column.along + row.along;
        Texel t;
        bool x_negative, y_negative;
        int32_t whole_x, whole_y;
        if (side_and_whole(double(V) * ex_d, x_negative, whole_x) &&
            side_and_whole(double(U) * ey_d, y_negative, whole_y)) {
            t.decision.settled = true;
        } else {
            ld X = V * ex_l, Y = U * ey_l;
            x_negative = X < 0, y_negative = Y < 0;
            if (x_negative) X = 1 - X;
            if (y_negative) Y = 1 - Y;
            whole_x = to_int(X), whole_y = to_int(Y);
            t.decision.settled = settled(X) && settled(Y);
        }
        const int64_t cell = int64_t(whole_x) + int64_t(whole_y);
        t.word = (cell & 1) == 0 ? first : second;
        t.decision.part[0] = uint32_t(whole_x);
        t.decision.part[1] = uint32_t(whole_y);
        t.decision.part[2] = x_negative;
        t.decision.part[3] = y_negative;
        return t;
    };
    auto word = [ex_l, ey_l, first, second](const Axis& column, const Axis& row) {
        ld X = (column.across + row.across) * ex_l, Y = (column.along + row.along) * ey_l;
        if (X < 0) X = 1 - X;
        if (Y < 0) Y = 1 - Y;
        const int64_t cell = int64_t(to_int(X)) + int64_t(to_int(Y));
        return (cell & 1) == 0 ? first : second;
    };
    fill_lines(texels, w, h, positions, texel, word);
    target_->Invalidate();
}

// ---- corner gradient ----

void CTvx_ColorBlenderCornerGradient::LoadParameters(CTvx_HunkFile* file) {
    params.top_left = read_colour(file);
    params.top_right = read_colour(file);
    params.bottom_left = read_colour(file);
    params.bottom_right = read_colour(file);
}

void CTvx_ColorBlenderCornerGradient::Update() {
    uint32_t* texels;
    uint32_t w, h;
    if (!Target(texels, w, h)) return;
    std::vector<float> top, bottom;
    try {
        top.resize(size_t(w) * 3);
        bottom.resize(size_t(w) * 3);
    } catch (const std::bad_alloc&) {
        return;
    }

    // The row ends carry the corner colours exactly; columns between take m / W of the way
    // (not m / (W - 1)).
    auto build_row = [w](const CTvx_Color& left, const CTvx_Color& right, std::vector<float>& row) {
        const Bytes3 l = colour_bytes(left), r = colour_bytes(right);
        const ld step = 1.0L / w;
        for (uint32_t m = 0; m < w; ++m) {
            for (int k = 0; k < 3; ++k) {
                float v;
                if (m == 0)
                    v = float(l.c[k]);
                else if (m == w - 1)
                    v = float(r.c[k]);
                else
                    v = narrow(l.c[k] + ld(r.c[k] - l.c[k]) * m * step);
                row[size_t(m) * 3 + k] = v;
            }
        }
    };
    build_row(params.top_left, params.top_right, top);
    build_row(params.bottom_left, params.bottom_right, bottom);

    // Every component is formed in extended precision as a + (b - a) * n * (1/H). With the row
    // colours a and b inside 0..255 and n/H below 1, that sum lies within 2^-53 of the exact
    // a + (b - a) * n / H, and the same formula in double precision within 1277 * 2^-53 < 2^-42;
    // adding the half moves the double value by at most a further 2^-44. So where the double
    // value plus a half lies more than 2^-36 from a whole number, the extended sum plus a half lies
    // between the same two whole numbers, and the increment rule (floor(x + 0.5) for x above
    // -0.5) gives the lower one. Only components that close to a rounding point are formed again
    // in extended precision.
    const bool in_range = std::all_of(top.begin(), top.end(), [](float v) { return v >= 0.0f && v <= 255.0f; }) &&
                          std::all_of(bottom.begin(), bottom.end(), [](float v) { return v >= 0.0f && v <= 255.0f; });
    constexpr double kMargin = 1.0 / 68719476736.0;  // 2^-36
    const ld step = 1.0L / h;
    const double step_d = 1.0 / h;
    for (uint32_t n = 0; n < h; ++n) {
        const double nd = n;
        for (uint32_t m = 0; m < w; ++m) {
            uint32_t comp[3];
            for (int k = 0; k < 3; ++k) {
                const float a = top[size_t(m) * 3 + k], b = bottom[size_t(m) * 3 + k];
                if (in_range) {
                    const double y = (double(a) + (double(b) - double(a)) * nd * step_d) + 0.5;
                    const int32_t whole = int32_t(y);  // y lies in 0..256 here
                    const double fraction = y - whole;
                    if (fraction > kMargin && fraction < 1.0 - kMargin) {
                        comp[k] = uint32_t(whole);
                        continue;
                    }
                }
                comp[k] = increment(ld(a) + (ld(b) - ld(a)) * n * step);
            }
            texels[size_t(n) * w + m] = 0xFF000000u | pack(comp[0], comp[1], comp[2]);
        }
    }
    target_->Invalidate();
}
