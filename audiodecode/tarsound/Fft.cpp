// Radix-2 transforms over per-order tables, the real transforms by the half-size complex transform
// and a recombination, and the process-wide table cache.
#include "audiodecode/tarsound/Fft.h"

#include "audiodecode/Limits.h"

#include <array>
#include <cmath>
#include <new>
#include <numbers>
#include <utility>

namespace tvx::audiodecode {

namespace {

// Computes complex and real Fourier transforms in place on interleaved float pairs. Tables are
// built per order on first use and kept in one shared cache, from which the entry points fetch
// them. A real transform of 2n samples treats them as n complex values, so it uses the tables of
// one order less and an extra pass that separates or merges the two halves. The flags choose the
// exponent's sign, the scaling and the order of the data.
std::array<FftTablesRef, 32> g_cache;

// One block of 3n floats holds three sets of pairs: the butterfly roots, the recombination factors
// for k = j + 1, and the roots e^(-i pi j/n). Running out of memory gives null, which leaves the
// cache slot empty, so the next request tries again.
std::shared_ptr<FftOrderTables> build_tables(int order) {
    try {
        auto t = std::make_shared<FftOrderTables>();
        t->order = order;
        const size_t n = size_t(1) << order;
        const size_t half = n / 2;
        t->twiddle.assign(3 * n, 0.0f);
        t->bitReverse.resize(n);
        const double pi = std::numbers::pi;
        for (size_t j = 0; j < half; ++j) {
            const double a = -2.0 * pi * double(j) / double(n);
            t->twiddle[2 * j] = float(std::cos(a));
            t->twiddle[2 * j + 1] = float(std::sin(a));
            const double b = pi * double(j + 1) / double(n);
            t->twiddle[n + 2 * j] = float(0.5 * std::cos(b));
            t->twiddle[n + 2 * j + 1] = float(0.5 - 0.5 * std::sin(b));
            const double c = -pi * double(j) / double(n);
            t->twiddle[2 * n + 2 * j] = float(std::cos(c));
            t->twiddle[2 * n + 2 * j + 1] = float(std::sin(c));
        }
        // Order 3 maps 1 (001) to 4 (100) and 3 (011) to 6 (110).
        for (size_t i = 0; i < n; ++i) {
            size_t r = 0;
            for (int b = 0; b < order; ++b)
                if (i & (size_t(1) << b)) r |= size_t(1) << (order - 1 - b);
            t->bitReverse[i] = int32_t(r);
        }
        return t;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void permute(float* d, const int32_t* rev, int n) {
    for (int i = 0; i < n; ++i) {
        const int r = rev[i];
        // Reversal is its own inverse, so each pair is swapped from its lower index only;
        // otherwise the second visit would undo the first.
        if (i < r) {
            std::swap(d[2 * i], d[2 * r]);
            std::swap(d[2 * i + 1], d[2 * r + 1]);
        }
    }
}

bool scaled(int flags) { return (flags & NSP_Inv) && !(flags & NSP_NoScale); }

void conjugate(float* d, int pairs) {
    for (int i = 0; i < pairs; ++i) d[2 * i + 1] = -d[2 * i + 1];
}

}  // namespace

FftTablesRef nspFftTables(int order) {
    if (order < 0 || order > kMaxFftOrder) return nullptr;
    FftTablesRef& slot = g_cache[size_t(order)];
    if (!slot) slot = build_tables(order);
    return slot;
}

void nspFreeFftResources() {
    for (FftTablesRef& slot : g_cache) slot.reset();
}

// The pointer belongs to the cached tables and lives only as long as they do. Holding an
// FftTablesRef keeps them alive past nspFreeFftResources.
const int32_t* nspGetBitRevTbl(int order) {
    const FftTablesRef t = nspFftTables(order);
    return t ? t->bitReverse.data() : nullptr;
}

void nspsbMpy1(float factor, float* data, int count) {
    for (int i = 0; i < count; ++i) data[i] *= factor;
}

// The butterflies need bit-reversed input and leave natural order, so NSP_NoBitRevIn means the
// data already comes reversed, and NSP_NoBitRevOut reverses the result.
void fft_complex(const FftOrderTables& t, float* d, int flags) {
    const int n = 1 << t.order;
    if (!(flags & NSP_NoBitRevIn)) permute(d, t.bitReverse.data(), n);
    const float* roots = t.roots();
    // The table holds the negative-exponent roots; the positive transform uses their conjugates.
    const float sign = (flags & NSP_Forw) ? 1.0f : -1.0f;
    for (int h = 1; h < n; h <<= 1) {
        // For n = 8 and h = 2 the stride is 2, so j = 0 and 1 take roots 0 and 2, which are 1 and
        // -i.
        const int stride = n / (2 * h);
        for (int j = 0; j < h; ++j) {
            const float wr = roots[2 * j * stride];
            const float wi = sign * roots[2 * j * stride + 1];
            for (int a = j; a < n; a += 2 * h) {
                const int b = a + h;
                const float xr = d[2 * b] * wr - d[2 * b + 1] * wi;
                const float xi = d[2 * b] * wi + d[2 * b + 1] * wr;
                d[2 * b] = d[2 * a] - xr;
                d[2 * b + 1] = d[2 * a + 1] - xi;
                d[2 * a] += xr;
                d[2 * a + 1] += xi;
            }
        }
    }
    if (flags & NSP_NoBitRevOut) permute(d, t.bitReverse.data(), n);
    if (scaled(flags)) nspsbMpy1(1.0f / float(n), d, 2 * n);
}

// Separates the packed samples' spectrum Z into points 0 to n of the real signal's; d needs 2n + 2
// floats. Points 0 and n both come from Z[0]: samples 3 and 1 with n = 1 give 4 and 2.
void nspcUndRealRecom_Fft(float* d, int n, int sign, const float* rec) {
    const float z0r = d[0], z0i = d[1];
    d[0] = z0r + z0i;
    d[1] = 0.0f;
    d[2 * n] = z0r - z0i;
    d[2 * n + 1] = 0.0f;
    for (int k = 1; 2 * k <= n; ++k) {
        const float c = rec[2 * (k - 1)];
        const float r = rec[2 * (k - 1) + 1];
        const int m = n - k;
        const float ar = d[2 * k], ai = d[2 * k + 1];  // Z[k]
        const float br = d[2 * m], bi = d[2 * m + 1];  // Z[n - k]
        // X[k] = Z[k] (r - ic) + conj(Z[n-k]) (1 - r + ic)
        const float xr = ar * r + ai * c + br * (1.0f - r) + bi * c;
        const float xi = ai * r - ar * c - bi * (1.0f - r) + br * c;
        // X[n-k] = Z[n-k] (r + ic) + conj(Z[k]) (1 - r - ic)
        const float yr = br * r - bi * c + ar * (1.0f - r) - ai * c;
        const float yi = bi * r + br * c - ai * (1.0f - r) - ar * c;
        d[2 * k] = xr;
        d[2 * k + 1] = xi;
        // At k = n/2 both results are the same point, already written.
        if (m != k) {
            d[2 * m] = yr;
            d[2 * m + 1] = yi;
        }
    }
    if (sign < 0) conjugate(d, n + 1);
}

void fft_real_forward(const FftOrderTables& half, float* d, int flags) {
    const int n = 1 << half.order;
    fft_complex(half, d, NSP_Forw | NSP_NoScale);
    // For real input the positive-exponent spectrum is the conjugate of the negative one, so the
    // sign is applied here.
    nspcUndRealRecom_Fft(d, n, (flags & NSP_Forw) ? 1 : -1, half.recombination());
    if (scaled(flags)) nspsbMpy1(1.0f / float(2 * n), d, 2 * n + 2);
}

// Rebuilds twice the packed spectrum, so the unscaled result is 2n times the samples. With n = 1,
// points 4 and 2 become 6 and 2, and the factor 1/2 gives back 3 and 1.
void fft_real_inverse(const FftOrderTables& half, float* d, int flags) {
    const int n = 1 << half.order;
    if (flags & NSP_Forw) conjugate(d, n + 1);
    const float* e = half.inverseRoots();  // e^(-i pi j/n)
    const float x0 = d[0], xn = d[2 * n];
    for (int k = 1; 2 * k < n; ++k) {
        const int m = n - k;
        const float xr = d[2 * k], xi = d[2 * k + 1];
        const float yr = d[2 * m], yi = d[2 * m + 1];
        // A = X[k] + conj X[n-k], B = X[k] - conj X[n-k]
        const float ar = xr + yr, ai = xi - yi;
        const float br = xr - yr, bi = xi + yi;
        const float cr = e[2 * k], ci = -e[2 * k + 1];  // e^(+i pi k/n)
        // i e^(i t) B and i e^(-i t) conj B
        const float pr = cr * br - ci * bi, pi = cr * bi + ci * br;  // e^(it) B
        const float qr = cr * br - ci * bi, qi = -(cr * bi + ci * br);  // e^(-it) conj B = conj(e^(it) B)
        d[2 * k] = ar - pi;
        d[2 * k + 1] = ai + pr;
        d[2 * m] = ar - qi;
        d[2 * m + 1] = -ai + qr;
    }
    // The loop stops short of n/2, which is its own partner. For n = 1, k would be 0 and the step
    // would hit the first pair.
    if (n >= 2) {
        const int k = n / 2;  // Z = 2 conj X at the quarter point
        d[2 * k] = 2.0f * d[2 * k];
        d[2 * k + 1] = -2.0f * d[2 * k + 1];
    }
    d[0] = x0 + xn;
    d[1] = x0 - xn;
    fft_complex(half, d, NSP_NoScale);
    if (scaled(flags)) nspsbMpy1(1.0f / float(2 * n), d, 2 * n);
}

bool nspcFft(float* data, int order, int flags) {
    const FftTablesRef t = nspFftTables(order);
    if (!t) return false;
    fft_complex(*t, data, flags);
    return true;
}

namespace {

// The real transforms of 2^order samples run on the tables of the half-size complex transform.
bool real_transform(float* data, int order, int flags, void (*run)(const FftOrderTables&, float*, int)) {
    // Order 0 has no half-size transform. With NSP_Init the tables are prepared and data is left
    // untouched.
    if (order < 1) return false;
    const FftTablesRef t = nspFftTables(order - 1);
    if (!t) return false;
    if (!(flags & NSP_Init)) run(*t, data, flags);
    return true;
}

}  // namespace

bool nspsRealFft(float* data, int order, int flags) { return real_transform(data, order, flags, fft_real_forward); }

bool nspsCcsFft(float* data, int order, int flags) { return real_transform(data, order, flags, fft_real_inverse); }

}  // namespace tvx::audiodecode
