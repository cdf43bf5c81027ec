// Test-only writer of speech script records: the "BVSH" sub-record of a script and the body of the
// container record around it. It never calls product code.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tvxtest {

// One track of a "BVSH" sub-record: the sample count written (the samples' own count unless
// given), the type and the samples.
struct SpeechTrackRecord {
    SpeechTrackRecord(uint32_t t, std::vector<float> s, std::optional<int32_t> c = std::nullopt)
        : type(t), samples(std::move(s)), count(c) {}
    uint32_t type = 0;
    std::vector<float> samples;
    std::optional<int32_t> count;
};

// The payload of a "BVSH" sub-record: name, skin name, bone name, rate, the track count (the
// tracks' own count unless given) and the tracks.
Bytes speech_script_payload(std::string_view name, std::string_view skin, std::string_view bone, int32_t rate,
                            const std::vector<SpeechTrackRecord>& tracks,
                            std::optional<int32_t> track_count = std::nullopt);
// The container record's body: the "BVSH" sub-record, any others given before it, then "END ".
Bytes speech_record_body(const Bytes& script_payload, const std::vector<std::pair<const char*, Bytes>>& before = {});

}  // namespace tvxtest
