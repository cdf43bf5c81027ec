// Test-only Tarsound codebook sets with exact contents, and a scope that makes new decoders take
// them: shape, envelope and pitch rows are zero (row 0) or an impulse at element r - 1 (row r);
// LSP first-stage rows are evenly spread angles, second-stage rows zero, predictors chosen.
#pragma once

#include "audiodecode/codebooks/TarsoundCodebooks.h"

namespace tvxtest {

// Scale of the stored envelope and pitch entries: a stored 2048 is 1.0.
constexpr int kTsUnit = 2048;
// The stored value of a shape impulse (shape books are used as stored, at magnitudes like the
// coder's own), so that a placed half-weight element is 512.
constexpr int kTsShapeImpulse = 1024;

// Predictor coefficients of the two LSP predictor sets of the test codebooks (every LSP the same).
constexpr float kTsPredictor0 = 0.5f;
constexpr float kTsPredictor1 = 0.25f;

// The test set of a rate class (8, 11 or 22).
const tvx::audiodecode::CodebookSet* ts_test_codebooks(int rateClass);
// LSP angle j of first-stage row r at order P: pi (j + 1) / (P + 1), shifted by r * 0.001.
double ts_test_lsp(int row, int j, int order);

class TsTestCodebookScope {
public:
    TsTestCodebookScope();
    ~TsTestCodebookScope();
    TsTestCodebookScope(const TsTestCodebookScope&) = delete;
    TsTestCodebookScope& operator=(const TsTestCodebookScope&) = delete;

private:
    tvx::audiodecode::TarsoundCodebookHook previous_;
};

}  // namespace tvxtest
