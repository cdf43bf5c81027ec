// Test-only writer of coded motion records and their block: "KSUN" and "KWVS" (both layouts,
// over the deflate-block writer, with raw lengths and streams for broken records), "KSTI" in
// run and list mode with raw counts, "KSPS" headers with knots written pass by pass in the
// writer's own coarse-to-fine order, and the "MEBK" payload. It never calls product code.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tvxtest {

// A "KSUN" or "KWVS" record. `named` writes the layout of animation version 4000 and later
// (name, key count and, for "KWVS", sample count first).
struct CodedMotion {
    bool named = true;
    std::optional<std::string> name;  // none: a null string
    int32_t keys = 0;
    int32_t samples = 0;  // "KWVS" only
    uint8_t flags = 0;    // "KWVS" only
    int32_t node = 0;
    std::vector<float> data;                 // the inflated floats, channel after channel
    std::optional<Bytes> zipped;             // these bytes instead of the deflate block of data
    std::optional<uint32_t> zipped_length;   // the length word as written
};

Bytes ksun_record(const CodedMotion& m);
Bytes kwvs_record(const CodedMotion& m);

// "KSTI": runs (length, first) or an explicit list; `count` overrides the count word.
struct KeyRun {
    int32_t length = 0;
    uint32_t first = 0;
};
Bytes ksti_runs(std::span<const KeyRun> runs, std::optional<int32_t> count = std::nullopt);
Bytes ksti_list(std::span<const uint32_t> frames, std::optional<int32_t> count = std::nullopt);

// One spline knot; a single value is written as one word with the top bit set and one float.
struct SplineKnot {
    uint32_t frame = 0;
    float value = 0.0f;
    float cubic = 0.0f;
    float quadratic = 0.0f;
    bool single = false;
};

// "KSPS": channels translation x, y, z, quaternion x, y, z, w. Knots are given in index order
// and written pass by pass in each channel's coarse-to-fine order; `counts` overrides the header's
// knot counts (the knots written stay those given).
struct SplineMotion {
    int32_t node = 0;
    std::array<std::vector<SplineKnot>, 7> knots;
    std::array<float, 7> end{};
    std::optional<std::array<int32_t, 7>> counts;
};
Bytes ksps_record(const SplineMotion& m);

// The coarse-to-fine order of n knot indices, worked out by the writer itself.
std::vector<int32_t> dicotomic_order(int32_t n);

// A motion expression block's payload: the records, then "END ".
Bytes mebk_payload(std::span<const Bytes> records);

}  // namespace tvxtest
