// The codebook sets of the Tarsound decoders, one per rate class, as data that can be swapped:
// the coder's own tables are not available, so the shipped sets are deterministic placeholders
// with the coder's sizes, layouts and value ranges, and tests inject sets of their own.
#pragma once

#include <cstdint>
#include <span>

namespace tvx::audiodecode {

// One rate class's codebooks: 16-bit entries except the LSP codebook, which is float.
// shape[0], shape[1]: long; shape[2], shape[3]: short; shape[4], shape[5]: medium; rows of 64.
// lsp: first-stage rows, then second-stage rows, then two predictor sets, each of P values.
struct CodebookSet {
    const char* name;
    std::span<const int16_t> shape[6];
    std::span<const int16_t> env;   // long envelope
    std::span<const int16_t> envM;  // medium envelope
    std::span<const int16_t> envS;  // short envelope
    std::span<const int16_t> pit;
    std::span<const float> lsp;
};

// Rate classes: 8, 11 and 22 (kHz).
using TarsoundCodebookHook = const CodebookSet* (*)(int rateClass);

// The set a decoder of the rate class takes at creation: the hook's when one is installed and it
// answers a set, the shipped placeholder otherwise; null for an unknown rate class.
const CodebookSet* tarsound_codebooks(int rateClass);
// The shipped placeholder set of a rate class, or null.
const CodebookSet* tarsound_placeholder_codebooks(int rateClass);
// Installs a hook for decoders created from now on (null removes it); answers the previous one.
TarsoundCodebookHook set_tarsound_codebook_hook(TarsoundCodebookHook hook);

}  // namespace tvx::audiodecode
