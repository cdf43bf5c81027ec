// The call-interface entries of the five Tarsound transform codecs: AC08, AC10 and AC24 mono,
// ACS20 and ACS48 stereo. One call decodes one frame into samples-per-frame PCM values per channel.
#pragma once

#include "audiodecode/Vci.h"

#include <cstdint>

#define TVX_TARSOUND_ENTRIES(NAME)                          \
    uint16_t vciGetInfo##NAME(vciInfo* info);               \
    uint16_t vciGetFrameLen##NAME();                        \
    uint16_t vciInitDecode##NAME(vciHandle** slot);         \
    uint16_t vciDecode##NAME(vciHandle* handle, vciIOBlock* io); \
    uint16_t vciFreeDecode##NAME(vciHandle** slot);         \
    uint16_t vciGetExtCompatibility##NAME(uint32_t* out);

TVX_TARSOUND_ENTRIES(AC08)
TVX_TARSOUND_ENTRIES(AC10)
TVX_TARSOUND_ENTRIES(AC24)
TVX_TARSOUND_ENTRIES(ACS20)
TVX_TARSOUND_ENTRIES(ACS48)

#undef TVX_TARSOUND_ENTRIES
