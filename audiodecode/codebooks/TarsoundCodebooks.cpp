// The placeholder Tarsound codebook sets, made by a fixed integer generator so that every build
// and library gives the same values, and the injection hook.
#include "audiodecode/codebooks/TarsoundCodebooks.h"

#include <cstddef>
#include <vector>

namespace tvx::audiodecode {

namespace {

// xorshift32: the same sequence everywhere, unlike the standard library's distributions.
class Generator {
public:
    explicit Generator(uint32_t seed) : x_(seed ? seed : 0x9E3779B9u) {}
    uint32_t next() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }
    // A value in [-range, range].
    int32_t symmetric(int32_t range) { return int32_t(next() % uint32_t(2 * range + 1)) - range; }
    // A value in [0, 1).
    double unit() { return double(next() >> 8) / double(1u << 24); }

private:
    uint32_t x_;
};

struct Layout {
    int rateClass;
    const char* name;
    int shapeRow[3];  // long, short, medium
    int envRowsM;     // medium and short envelope rows
    int envLongRow;
    int pitchRow;
    int lspOrder;
    int lspFirstRows;
    int lspSecondRows;
};

constexpr Layout kLayouts[3] = {
    {8, "_8kn", {17, 18, 16}, 32, 10, 10, 12, 32, 8},
    {11, "_11kn", {20, 21, 18}, 32, 10, 10, 16, 64, 16},
    {22, "_22kn", {15, 15, 14}, 64, 8, 9, 16, 64, 16},
};

struct Storage {
    std::vector<int16_t> shape[6];
    std::vector<int16_t> env, envM, envS, pit;
    std::vector<float> lsp;
    CodebookSet set;
};

std::vector<int16_t> fill(Generator& g, size_t count, int32_t range) {
    std::vector<int16_t> v(count);
    for (int16_t& e : v) e = int16_t(g.symmetric(range));
    return v;
}

// First-stage rows: increasing angles between about 0.15 and 2.95 with gaps of at least 40% of
// the even spacing; second-stage rows within +-0.02, so that every sum stays ordered in (0, pi).
std::vector<float> make_lsp(Generator& g, const Layout& l) {
    const int p = l.lspOrder;
    std::vector<float> v;
    v.reserve(size_t((l.lspFirstRows + l.lspSecondRows + 2) * p));
    for (int r = 0; r < l.lspFirstRows; ++r) {
        const double lo = 0.15 + 0.2 * g.unit();
        const double hi = 2.75 + 0.2 * g.unit();
        const double gap = (hi - lo) / double(p - 1);
        for (int j = 0; j < p; ++j) {
            const double jitter = (j == 0 || j == p - 1) ? 0.0 : (g.unit() - 0.5) * 0.6 * gap;
            v.push_back(float(lo + gap * double(j) + jitter));
        }
    }
    if (l.rateClass == 8) {
        // Row 0 of the 8 kHz set runs from 0.2702 to 2.847 radians.
        for (int j = 0; j < p; ++j) v[size_t(j)] = float(0.2702 + (2.847 - 0.2702) * double(j) / double(p - 1));
    }
    for (int r = 0; r < l.lspSecondRows; ++r)
        for (int j = 0; j < p; ++j) v.push_back(float((g.unit() - 0.5) * 0.04));
    for (int j = 0; j < p; ++j) v.push_back(float(0.45 + 0.1 * g.unit()));  // near 0.5
    for (int j = 0; j < p; ++j) v.push_back(float(0.2 + 0.1 * g.unit()));   // near 0.25
    return v;
}

Storage make(const Layout& l) {
    Storage s;
    Generator g(0x7A05u + uint32_t(l.rateClass) * 7919u);
    for (int k = 0; k < 6; ++k) s.shape[k] = fill(g, size_t(64 * l.shapeRow[k / 2]), 3200);
    s.env = fill(g, size_t(64 * l.envLongRow), 2400);
    s.envM = fill(g, size_t(l.envRowsM * 10), 2400);
    s.envS = fill(g, size_t(l.envRowsM * 10), 2400);
    s.pit = fill(g, size_t(128 * l.pitchRow), 2400);
    s.lsp = make_lsp(g, l);
    if (l.rateClass == 8) {
        const int16_t shape0[5] = {24, -3148, -3111, 106, 45};
        for (int i = 0; i < 5; ++i) s.shape[0][size_t(i)] = shape0[i];
        const int16_t env0[3] = {-1269, -1637, -1349};
        for (int i = 0; i < 3; ++i) s.env[size_t(i)] = env0[i];
    }
    s.set.name = l.name;
    for (int k = 0; k < 6; ++k) s.set.shape[k] = s.shape[k];
    s.set.env = s.env;
    s.set.envM = s.envM;
    s.set.envS = s.envS;
    s.set.pit = s.pit;
    s.set.lsp = s.lsp;
    return s;
}

const Storage* storage(int rateClass) {
    static const Storage sets[3] = {make(kLayouts[0]), make(kLayouts[1]), make(kLayouts[2])};
    for (int i = 0; i < 3; ++i)
        if (kLayouts[i].rateClass == rateClass) return &sets[i];
    return nullptr;
}

TarsoundCodebookHook g_hook = nullptr;

}  // namespace

const CodebookSet* tarsound_placeholder_codebooks(int rateClass) {
    const Storage* s = storage(rateClass);
    return s ? &s->set : nullptr;
}

const CodebookSet* tarsound_codebooks(int rateClass) {
    if (g_hook != nullptr)
        if (const CodebookSet* set = g_hook(rateClass)) return set;
    return tarsound_placeholder_codebooks(rateClass);
}

TarsoundCodebookHook set_tarsound_codebook_hook(TarsoundCodebookHook hook) {
    const TarsoundCodebookHook previous = g_hook;
    g_hook = hook;
    return previous;
}

}  // namespace tvx::audiodecode
