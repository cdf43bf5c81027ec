// Test-only Tarsound codebook sets with exact contents.
#include "support/audiodecode/TarsoundCodebookSets.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace tvxtest {

namespace {

// Builds one codebook set per rate class, with contents simple enough that a test can work out
// decoded values by hand. rows_of gives the dimensions, make fills the vectors and the set from
// them, and ts_test_codebooks keeps the three results for the life of the program. A
// TsTestCodebookScope installs hook as the source of sets and puts the previous hook back when it
// ends, so nested scopes must end in reverse order.
struct Rows {
    int shape[3];  // long, short, medium
    int envLong, envRowsMS, pitch, order, first, second;
};

Rows rows_of(int rateClass) {
    if (rateClass == 8) return {{17, 18, 16}, 10, 32, 10, 12, 32, 8};
    if (rateClass == 11) return {{20, 21, 18}, 10, 32, 10, 16, 64, 16};
    return {{15, 15, 14}, 8, 64, 9, 16, 64, 16};
}

// Rows past the length stay zero: with 64 rows of length 17, rows 1 to 17 hold an impulse and rows
// 18 to 63 none. Row 3 of length 10 has its impulse at index 32, and at 672 in the second copy.
std::vector<int16_t> impulses(int rows, int length, int value, int repeat = 1) {
    std::vector<int16_t> v(size_t(rows * repeat * length), 0);
    for (int k = 0; k < repeat; ++k)
        for (int r = 1; r < rows && r - 1 < length; ++r) v[size_t((k * rows + r) * length + r - 1)] = int16_t(value);
    return v;
}

struct Set {
    std::vector<int16_t> shape[6], env, envM, envS, pit;
    std::vector<float> lsp;
    tvx::audiodecode::CodebookSet set{};
};

Set make(int rateClass) {
    const Rows r = rows_of(rateClass);
    Set s;
    // Books go in pairs, so class 8 gets lengths 17, 17, 18, 18, 16, 16.
    for (int k = 0; k < 6; ++k) s.shape[k] = impulses(64, r.shape[k / 2], kTsShapeImpulse);
    s.env = impulses(64, r.envLong, kTsUnit);
    s.envM = impulses(r.envRowsMS, 10, kTsUnit);
    s.envS = impulses(r.envRowsMS, 10, kTsUnit);
    s.pit = impulses(64, r.pitch, kTsUnit, 2);
    for (int row = 0; row < r.first; ++row)
        for (int j = 0; j < r.order; ++j) s.lsp.push_back(float(ts_test_lsp(row, j, r.order)));
    // The LSP parts lie end to end; for class 8 that is 384 first-stage, 96 second-stage and 24
    // predictor values.
    s.lsp.insert(s.lsp.end(), size_t(r.second * r.order), 0.0f);
    s.lsp.insert(s.lsp.end(), size_t(r.order), kTsPredictor0);
    s.lsp.insert(s.lsp.end(), size_t(r.order), kTsPredictor1);
    s.set.name = "test";
    for (int k = 0; k < 6; ++k) s.set.shape[k] = s.shape[k];
    s.set.env = s.env;
    s.set.envM = s.envM;
    s.set.envS = s.envS;
    s.set.pit = s.pit;
    s.set.lsp = s.lsp;
    return s;
}

const tvx::audiodecode::CodebookSet* hook(int rateClass) { return ts_test_codebooks(rateClass); }

}  // namespace

double ts_test_lsp(int row, int j, int order) {
    return std::numbers::pi * double(j + 1) / double(order + 1) + 0.001 * double(row);
}

const tvx::audiodecode::CodebookSet* ts_test_codebooks(int rateClass) {
    static const Set sets[3] = {make(8), make(11), make(22)};
    if (rateClass == 8) return &sets[0].set;
    if (rateClass == 11) return &sets[1].set;
    if (rateClass == 22) return &sets[2].set;
    return nullptr;
}

TsTestCodebookScope::TsTestCodebookScope() : previous_(tvx::audiodecode::set_tarsound_codebook_hook(hook)) {}
TsTestCodebookScope::~TsTestCodebookScope() { tvx::audiodecode::set_tarsound_codebook_hook(previous_); }

}  // namespace tvxtest
