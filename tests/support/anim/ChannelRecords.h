// Test-only writer of motion-channel records: the shared "7444" and "7486", the keyframe and
// jump-to "7443" and "7469", unknown tags, raw overrides and records without "END ". It never
// calls product code.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tvxtest {

// "7444": loop, oscillate, repeat count, reference flags, custom frame, target frame name.
struct ChannelBase {
    uint8_t loop = 0;
    uint8_t oscillate = 0;
    int32_t repeat = 1;
    uint8_t flags = 1;
    std::array<float, 16> custom{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::optional<std::string> target;
};

// The keyframe channel's 34-byte "7443".
struct KeyframesParams {
    double transition = 0.0;
    uint8_t byte_a = 0;
    uint8_t hierarchy = 1;
    uint8_t byte_b = 0;
    int32_t start = 0;
    int32_t end = -1;
    uint8_t retarget = 0;
    double retargeted = 0.0;
    uint32_t word = 0;
    uint8_t position = 1;
    uint8_t rotation = 1;
};

// The jump-to channel's 18-byte "7443".
struct JumpToParams {
    double transition = 1000.0;
    uint8_t byte = 0;
    uint8_t hierarchy = 1;
    int32_t target = -1;
    uint32_t word = 0;
};

class ChannelRecord {
public:
    // `size` overrides a record's size word.
    ChannelRecord& base(const ChannelBase& b, std::optional<int32_t> size = std::nullopt);
    ChannelRecord& soundtrack(std::optional<std::string_view> name, std::optional<int32_t> size = std::nullopt);
    ChannelRecord& motion_name(std::optional<std::string_view> name, std::optional<int32_t> size = std::nullopt);
    ChannelRecord& keyframes(const KeyframesParams& k, std::optional<int32_t> size = std::nullopt);
    ChannelRecord& jumpto(const JumpToParams& j, std::optional<int32_t> size = std::nullopt);
    // Any tag with the given body (unknown tags, or a known tag with raw contents).
    ChannelRecord& record(uint32_t tag, std::span<const uint8_t> body, std::optional<int32_t> size = std::nullopt);
    ChannelRecord& end();
    ChannelRecord& raw(std::span<const uint8_t> bytes);

    const Bytes& bytes() const { return w_.bytes(); }

    // The bodies alone, for raw overrides and truncations.
    static Bytes base_body(const ChannelBase& b);
    static Bytes keyframes_body(const KeyframesParams& k);
    static Bytes jumpto_body(const JumpToParams& j);

private:
    ByteWriter w_;
};

}  // namespace tvxtest
