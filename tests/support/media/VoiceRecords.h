// Test-only writer of the coded sound records "7490" to "7496" over the frame packers: Tarsound
// frames each at the start of a 558-byte slot, RT24 frames packed bit after bit, SC frames byte
// after byte.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/audiodecode/Rt24Frames.h"
#include "support/audiodecode/ScFrames.h"
#include "support/audiodecode/TarsoundFrames.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tvxtest {

// The record tag of a Tarsound variant, its channels and its rate.
struct TsRecordKind {
    char tag[5];
    uint16_t channels;
    uint32_t rate;
};
TsRecordKind ts_record_kind(TsCodec codec);

// The coded stream: every frame packed at the start of its own 558-byte slot, zero-filled; with
// `cut_last`, the last slot ends with its frame's last byte.
Bytes tarsound_stream(TsCodec codec, const std::vector<TsFrame>& frames, bool cut_last);

// Whole records (tag, size, body) of a sound named `name` stored as "<name>.wav".
Bytes tarsound_record(TsCodec codec, std::string_view name, const Bytes& stream);
Bytes rt24_record(std::string_view name, const Bytes& stream);
Bytes sc_record(std::string_view name, int8_t variant, const Bytes& stream);

// Frames that decode to something audible: varied parameters, chosen by index.
std::vector<Rt24Codes> rt24_test_frames(size_t n);
// SC frames, every `enhanced`-th one (0: none) with an enhancement layer.
std::vector<ScFrame> sc_test_frames(size_t n, size_t enhanced);

}  // namespace tvxtest
