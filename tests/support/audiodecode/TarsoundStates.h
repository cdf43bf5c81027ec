// Test-only access to Tarsound decoder states: the mode code of each codec, an owning pointer
// that releases the state, and creation over the shipped or the test codebooks.
#pragma once

#include "audiodecode/tarsound/TarsoundState.h"
#include "support/audiodecode/TarsoundCodebookSets.h"
#include "support/audiodecode/TarsoundFrames.h"

#include <memory>

namespace tvxtest {

inline uint32_t ts_mode_code(TsCodec c) {
    constexpr uint32_t codes[] = {0x18080, 0x11110, 0x12224, 0x31110, 0x32224};
    return codes[int(c)];
}

struct TsStateDeleter {
    void operator()(tvx::audiodecode::TwDecoderState* s) const { tvx::audiodecode::VoxFreeDecodeAC(&s); }
};
using TsStatePtr = std::unique_ptr<tvx::audiodecode::TwDecoderState, TsStateDeleter>;

// A decoder state of the codec (null when creation fails), over the test codebooks on request.
inline TsStatePtr ts_make_state(TsCodec c, bool testCodebooks = false) {
    std::unique_ptr<TsTestCodebookScope> scope;
    if (testCodebooks) scope = std::make_unique<TsTestCodebookScope>();
    tvx::audiodecode::TwDecoderState* s = nullptr;
    if (tvx::audiodecode::VoxInitDecodeAC(&s, ts_mode_code(c)) != 0) return nullptr;
    return TsStatePtr(s);
}

}  // namespace tvxtest
