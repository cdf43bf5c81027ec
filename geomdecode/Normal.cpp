// The normal stream: every normal is a point of the quantisation sphere, placed in a frame round
// the normal predicted from the faces of the quantised positions.
#include "geomdecode/AttributeWalk.h"
#include "geomdecode/QuantizationSphere.h"

#include "geomdecode/HuffmanBlocks.h"
#include "geomdecode/Limits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

using tvx::geomdecode::DecodeContext;
using tvx::geomdecode::GeomVector;

namespace {

constexpr double kPi = 3.141592653;
constexpr double kTwoPi = 6.283185306;

// Both are taken inline: a call made the caller store the three floats one by one and the callee
// load two of them as one 8-byte word, which the store buffer cannot forward, a stall per call.
[[gnu::always_inline]] inline float length_of(const float v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

[[gnu::always_inline]] inline void normalise(float v[3]) {
    const float l = length_of(v);
    if (l >= 1e-30f)
        for (int a = 0; a < 3; ++a) v[a] /= l;
}

double polar_angle(const NormalRec& s, int32_t ring) { return double(ring) / double(s.rings - 1) * kPi; }

void compute_point(const NormalRec& s, int32_t ring, int64_t k, float out[3]) {
    const double t = polar_angle(s, ring);
    const int64_t m = s.first[size_t(ring) + 1] - s.first[size_t(ring)];
    const double f = m >= 2 ? double(k) / double(m) * kTwoPi - kPi : 0.0;
    out[0] = float(std::sin(t) * std::cos(f));
    out[1] = float(std::sin(t) * std::sin(f));
    out[2] = float(std::cos(t));
}

}  // namespace

void createQuantizationSphere(NormalRec& s, uint32_t bits) {
    freeQuantizationSphere(s);
    s.bits = bits;
    const int64_t a = int64_t(1) << bits;
    s.rings = int32_t(a / 2 + 1);
    s.first.resize(size_t(s.rings) + 1);
    int64_t at = 0;
    for (int32_t i = 0; i < s.rings; ++i) {
        s.first[size_t(i)] = at;
        const int64_t m = int64_t(std::sin(polar_angle(s, i)) * double(a));
        at += std::max<int64_t>(m, 1);
    }
    s.first[size_t(s.rings)] = at;
    if (at <= int64_t(tvx::geomdecode::kMaxCachedSpherePoints)) {
        s.points.resize(size_t(at) * 3);
        for (int32_t i = 0; i < s.rings; ++i)
            for (int64_t k = s.first[size_t(i)]; k < s.first[size_t(i) + 1]; ++k)
                compute_point(s, i, k - s.first[size_t(i)], s.points.data() + size_t(k) * 3);
    }
}

void freeQuantizationSphere(NormalRec& s) {
    s.bits = 0;
    s.rings = 0;
    s.first = GeomVector<int64_t>();
    s.points = GeomVector<float>();
}

void sphere_point(const NormalRec& s, int64_t index, float out[3]) {
    if (!s.points.empty()) {
        for (int a = 0; a < 3; ++a) out[a] = s.points[size_t(index) * 3 + size_t(a)];
        return;
    }
    const auto at = std::upper_bound(s.first.begin(), s.first.end() - 1, index) - 1;
    const int32_t ring = int32_t(at - s.first.begin());
    compute_point(s, ring, index - *at, out);
}

namespace {

// Three components in the low lanes of one vector, the fourth zero: a vector division gives each
// lane the quotient the scalar one gives, in one use of the divider instead of three, and the
// divider, shared with the square roots, is what bounds this stream.
using Lanes = float __attribute__((vector_size(16)));

[[gnu::always_inline]] inline float length_of(Lanes v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

[[gnu::always_inline]] inline Lanes normalised(Lanes v) {
    const float l = length_of(v);
    return l >= 1e-30f ? v / l : v;
}

// The bodies of the three below, taken inline into the normal stream's loop so that its vectors
// stay in registers rather than passing through memory at every call.
[[gnu::always_inline]] inline Lanes face_normal(const float a[3], const float b[3], const float c[3]) {
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Lanes n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0], 0.0f};
    return normalised(n);
}

[[gnu::always_inline]] inline void face_normal(const float a[3], const float b[3], const float c[3], float out[3]) {
    const Lanes n = face_normal(a, b, c);
    for (int k = 0; k < 3; ++k) out[k] = n[k];
}

[[gnu::always_inline]] inline void global_frame(const float pIn[3], float frame[3][3]) {
    float* t = frame[0];
    float* b = frame[1];
    float* p = frame[2];
    for (int a = 0; a < 3; ++a) p[a] = pIn[a];
    normalise(p);
    t[0] = p[1];
    t[1] = -p[0];
    t[2] = 0.0f;
    if (length_of(t) == 0.0f) t[0] = 1.0f, t[1] = 0.0f;
    normalise(t);
    b[0] = float(double(p[1]) * double(t[2]) - double(p[2]) * double(t[1]));
    b[1] = float(double(p[2]) * double(t[0]) - double(p[0]) * double(t[2]));
    b[2] = float(double(p[0]) * double(t[1]) - double(p[1]) * double(t[0]));
}

// in_frame of a point already normalised.
[[gnu::always_inline]] inline void unit_in_frame(const float q[3], const float frame[3][3], float out[3]) {
    const double q0 = q[0], q1 = q[1], q2 = q[2];
    // Written out, so that the frame stays in registers.
    out[0] = float(q0 * double(frame[0][0]) + q1 * double(frame[1][0]) + q2 * double(frame[2][0]));
    out[1] = float(q0 * double(frame[0][1]) + q1 * double(frame[1][1]) + q2 * double(frame[2][1]));
    out[2] = float(q0 * double(frame[0][2]) + q1 * double(frame[1][2]) + q2 * double(frame[2][2]));
}

[[gnu::always_inline]] inline void in_frame(const float qIn[3], const float frame[3][3], float out[3]) {
    float q[3] = {qIn[0], qIn[1], qIn[2]};
    normalise(q);
    unit_in_frame(q, frame, out);
}

// The normalised points of a sphere that keeps its full table, so that a normal takes its point
// normalised without a square root and three divisions of its own; empty for a larger sphere.
void unit_points(const NormalRec& s, GeomVector<float>& units) {
    units.assign(s.points.begin(), s.points.end());
    for (size_t i = 0; i < units.size(); i += 3) normalise(units.data() + i);
}

}  // namespace

void calcNormal(const float a[3], const float b[3], const float c[3], float out[3]) { face_normal(a, b, c, out); }

void createGlobalMat(const float p[3], float frame[3][3]) { global_frame(p, frame); }

void retrieveNormal(const float q[3], const float frame[3][3], float out[3]) { in_frame(q, frame, out); }

namespace {

// The sum of the unit face normals round the value's corners, not yet normalised: the frame
// batch below takes it from there. `index` gives a real slot's position index.
template <class Index>
[[gnu::always_inline]] inline Lanes predict_normal(const TMeshGraphRecord& g, const float* quantised,
                                                  const vertexType& v, int32_t first, int32_t length,
                                                  Index&& index) {
    // Summed in a local, which no store through the positions can alias, so it stays in registers.
    Lanes sum = {0.0f, 0.0f, 0.0f, 0.0f};
    if (length > 0) {
        const auto at = [&](int32_t slot) { return quantised + size_t(index(slot)) * 3; };
        const int32_t* const ring = g.ring.data() + v.ring;
        const uint32_t d = uint32_t(v.degree);
        // Face k has the neighbours at ring slots first + k and first + k + 1: each face's second
        // neighbour is the next face's first, read once. The real vertices take the first slots,
        // so a dummy is known from its slot alone.
        uint32_t j = TMeshGraphRecord::wrap(v, first);
        int32_t a = ring[j];
        const float* const pv = quantised + size_t(v.positionIndex) * 3;
        for (int32_t k = 0; k < length; ++k) {
            j = j + 1 < d ? j + 1 : 0;
            const int32_t b = ring[j];
            if (g.real_slot(a) && g.real_slot(b)) {
                sum += face_normal(pv, at(a), at(b));
            }
            a = b;
        }
    }
    return sum;
}

// The rest of a normal, from the sum of its face normals and its normalised sphere point, four
// normals at a time, one per lane: P (the sum normalised, or straight up where the sum is too
// short), the frame round P and the point turned into it. One normal alone is a chain of three
// square roots and three divisions, each waiting on the one before; four independent chains side
// by side take one use of the root and the divider per step instead of four, and two such
// groups at a time overlap their chains. Each lane is the scalar arithmetic of one normal,
// operation for operation (products of the second axis and the turn in double, rounded where
// the one-at-a-time steps round), so every value stays as it was; a NaN (only positions that
// overflow a float give one) stays a NaN in the same place, its sign left to the operands' order
// as before.
class FrameBatch {
public:
    // Normals queued at most: two groups of four, whose chains overlap.
    static constexpr int kQueued = 8;

    // Queues one normal, written to out[0..2] at the latest by flush().
    [[gnu::always_inline]] void add(Lanes sum, const float q[3], float* out) {
        for (int a = 0; a < 3; ++a) {
            sums_[a][n_] = sum[a];
            points_[a][n_] = q[a];
        }
        out_[n_] = out;
        if (++n_ == kQueued) flush();
    }

    // Writes every queued normal. Inline, so that the queued lanes' chains are scheduled with
    // the walk to the next normals rather than behind a call.
    [[gnu::always_inline]] void flush() {
        if (n_ == 0) return;
        const int groups = (n_ + 3) / 4;
        for (int k = n_; k < groups * 4; ++k)  // idle lanes take a harmless copy of lane 0
            for (int a = 0; a < 3; ++a) sums_[a][k] = sums_[a][0], points_[a][k] = points_[a][0];
        for (int at = 0; at < groups * 4; at += 4) frame(at);
        for (int k = 0; k < n_; ++k)
            for (int a = 0; a < 3; ++a) out_[k][a] = normals_[a][k];
        n_ = 0;
    }

private:
    // The normals of lanes at to at + 3.
    [[gnu::always_inline]] void frame(int at) {
        const Lanes sx = load(sums_[0] + at), sy = load(sums_[1] + at), sz = load(sums_[2] + at);
        // P, as the prediction gives it.
        const Lanes ls = sqrt_lanes(sx * sx + sy * sy + sz * sz);
        const auto tooShort = ls <= 1e-6f, divides = ls >= 1e-30f;
        const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f}, up = {0.1f, 0.1f, 0.1f, 0.1f}, one = {1.0f, 1.0f, 1.0f, 1.0f};
        Lanes px = tooShort ? zero : divides ? sx / ls : sx;
        Lanes py = tooShort ? zero : divides ? sy / ls : sy;
        Lanes pz = tooShort ? up : divides ? sz / ls : sz;
        // The frame: p normalised again, t across it in the xy plane (x where p is vertical).
        const Lanes lp = sqrt_lanes(px * px + py * py + pz * pz);
        const auto pDivides = lp >= 1e-30f;
        px = pDivides ? px / lp : px;
        py = pDivides ? py / lp : py;
        pz = pDivides ? pz / lp : pz;
        // A root is 0 exactly where its square is (a sum of squares is never below -0), and
        // where t falls back on x its length is the root of 1, that is 1: so t's length is taken
        // once, beside the test rather than after it. Its z stays +0 through the division.
        Lanes tx = py, ty = -px;
        const Lanes tz = zero;
        const Lanes squares = tx * tx + ty * ty + tz * tz;
        const auto flat = squares == 0.0f;
        tx = flat ? one : tx;
        ty = flat ? zero : ty;
        const Lanes lt = flat ? one : sqrt_lanes(squares);
        const auto tDivides = lt >= 1e-30f;
        tx = tDivides ? tx / lt : tx;
        ty = tDivides ? ty / lt : ty;
        const Doubles dpx = widen(px), dpy = widen(py), dpz = widen(pz);
        const Doubles dtx = widen(tx), dty = widen(ty), dtz = widen(tz);
        const Doubles bx = widen(narrow(dpy * dtz - dpz * dty));
        const Doubles by = widen(narrow(dpz * dtx - dpx * dtz));
        const Doubles bz = widen(narrow(dpx * dty - dpy * dtx));
        // The point in the frame.
        const Doubles qx = widen(load(points_[0] + at)), qy = widen(load(points_[1] + at));
        const Doubles qz = widen(load(points_[2] + at));
        store(normals_[0] + at, narrow(qx * dtx + qy * bx + qz * dpx));
        store(normals_[1] + at, narrow(qx * dty + qy * by + qz * dpy));
        store(normals_[2] + at, narrow(qx * dtz + qy * bz + qz * dpz));
    }

    // Four doubles as two pairs (a four-double vector would change the calling convention
    // without the wider registers). The conversions go through whole vectors on purpose: g++ 12
    // at -O2 drops the float rounding of a double taken lane by lane from a vector, turned into
    // a float and back, which moves the last bit of some normals.
    using Floats2 = float __attribute__((vector_size(8)));
    struct Doubles {
        tvx::geomdecode::DoublePair lo, hi;
        friend Doubles operator+(Doubles a, Doubles b) { return {a.lo + b.lo, a.hi + b.hi}; }
        friend Doubles operator-(Doubles a, Doubles b) { return {a.lo - b.lo, a.hi - b.hi}; }
        friend Doubles operator*(Doubles a, Doubles b) { return {a.lo * b.lo, a.hi * b.hi}; }
    };
    static Lanes load(const float* f) {
        Lanes v;
        std::memcpy(&v, f, sizeof v);
        return v;
    }
    static void store(float* f, Lanes v) { std::memcpy(f, &v, sizeof v); }
    static Doubles widen(Lanes v) {
        return {__builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), tvx::geomdecode::DoublePair),
                __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), tvx::geomdecode::DoublePair)};
    }
    static Lanes narrow(Doubles v) {
        return __builtin_shufflevector(__builtin_convertvector(v.lo, Floats2), __builtin_convertvector(v.hi, Floats2),
                                       0, 1, 2, 3);
    }
    // Each lane the correctly rounded root, as the scalar root gives it.
    static Lanes sqrt_lanes(Lanes v) {
#if defined(__SSE__)
        return _mm_sqrt_ps(v);
#else
        for (int k = 0; k < 4; ++k) v[k] = std::sqrt(v[k]);
        return v;
#endif
    }

    alignas(16) float sums_[3][kQueued] = {};
    alignas(16) float points_[3][kQueued] = {};
    alignas(16) float normals_[3][kQueued] = {};
    float* out_[kQueued] = {};
    int n_ = 0;
};

struct NormalRecord {
    uint32_t count = 0;
    uint32_t bits = 0;  // the sphere the component uses
    uint64_t first = 0;
};

}  // namespace

bool binaryDecodeTMeshNormalArray(DecodeContext& ctx, BinaryChunk& chunk,
                                  const GeomVector<AttributeTarget>& targets,
                                  const GeomVector<TMeshGeometryType>& quantised, GeomVector<TMeshNormalType>& normals) {
    normals.clear();
    normals.resize(targets.size());
    BinaryStrReadRec in;
    if (!tvx::geomdecode::open_attribute_stream(chunk, in, targets.size())) return true;

    GeomVector<NormalRecord> records;
    uint64_t total = 0, needed = 0;
    uint32_t sphereBits = 0;  // none built yet
    const bool counts = tvx::geomdecode::read_value_counts(in, targets, records, total, needed, [&](NormalRecord& r) {
        const uint32_t b = readBits(in, 5);
        if (b > tvx::geomdecode::kMaxSphereBits || (b == 0 && sphereBits == 0)) return false;
        if (b != 0) sphereBits = b;  // 0 keeps the current sphere
        r.bits = sphereBits;
        return true;
    });
    if (!counts) return ctx.fail_stream();
    // Every index is a coded value of at least one bit.
    if (total > needed + tvx::geomdecode::kMaxSurplusValues || total > tvx::geomdecode::kMaxBlockEntries ||
        total > tvx::geomdecode::bits_left(in))
        return ctx.fail_stream();
    GeomVector<HuffmanDataType> indices(total);
    if (!decompress_by_huffman(ctx, in, uint32_t(total), indices.data())) return false;

    NormalRec sphere;
    GeomVector<float> units;
    for (size_t c = 0; c < targets.size(); ++c) {
        const AttributeTarget& t = targets[c];
        const NormalRecord& r = records[c];
        const uint32_t need = tvx::geomdecode::values_needed(t);
        if (r.count == 0 || need == 0) continue;
        if (r.count < need) return ctx.fail_stream();
        if (sphere.bits != r.bits) {
            createQuantizationSphere(sphere, r.bits);
            unit_points(sphere, units);
        }
        TMeshNormalType& out = normals[c];
        out.values.assign(size_t(need) * 3, 0.0f);
        const float* q = quantised[c].values.data();
        const TMeshGraphRecord& g = *t.graph;
        size_t next = 0;
        FrameBatch batch;
        const auto decode_values = [&](auto&& positionIndex) {
            return tvx::geomdecode::walk_values(t, [&](int32_t index, const vertexType* v,
                                                          const PropertySectorType* sector) {
                const int64_t point = int64_t(uint32_t(indices[r.first + next++].value));
                if (point >= sphere.total()) {
                    batch.flush();
                    return false;
                }
                const Lanes sum = v ? predict_normal(g, q, *v, 0, v->degree, positionIndex)
                                    : predict_normal(g, q, g.records[size_t(sector->vertex)], sector->first,
                                                     sector->length, positionIndex);
                float* const normal = out.values.data() + size_t(index) * 3;
                if (!units.empty()) {
                    batch.add(sum, units.data() + size_t(point) * 3, normal);
                } else {
                    float sp[3];
                    sphere_point(sphere, point, sp);
                    normalise(sp);
                    batch.add(sum, sp, normal);
                }
                return true;
            });
        };
        // Without copies every real vertex's position index is its slot, and the faces need no
        // record to find a position.
        bool identity = true;
        for (int32_t i = 0; i < g.realCount && identity; ++i) identity = g.records[size_t(i)].positionIndex == i;
        const bool ok = identity ? decode_values([](int32_t slot) { return slot; })
                                 : decode_values([&](int32_t slot) { return g.records[size_t(slot)].positionIndex; });
        batch.flush();
        if (!ok) return ctx.fail_stream();
        out.count = int32_t(need);
    }
    return true;
}
