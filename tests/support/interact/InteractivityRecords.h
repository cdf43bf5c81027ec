// Test-only writer of the interactivity block ("SMTN") and of the records the world reads from
// it or beside it: the handle counter ("SMNH"), per-node properties ("SMOP"/"OPSB"), embedded
// Java classes ("SMJC"), embedded resources ("7600"/"7601"/"7699" with "72PS") and the
// animation header ("AHEA" with "AHE1", "AHE2", "AHSB"). Raw fields allow broken records.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/scene/SceneRecords.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tvxtest {

// A block of sub-records, each a tag and a sized payload, closed by "END " when asked.
class TaggedBlock {
public:
    // `size` overrides the size word (a wrong one for broken blocks).
    TaggedBlock& record(uint32_t tag, std::span<const uint8_t> payload, std::optional<int32_t> size = std::nullopt);
    TaggedBlock& record(const char (&tag)[5], std::span<const uint8_t> payload,
                        std::optional<int32_t> size = std::nullopt) {
        return record(tvx_tag(tag), payload, size);
    }
    TaggedBlock& raw(std::span<const uint8_t> bytes);
    TaggedBlock& end();
    const Bytes& bytes() const { return w_.bytes(); }

    static uint32_t tvx_tag(const char (&tag)[5]);

private:
    ByteWriter w_;
};

// "SMNH": the stored handle counter.
Bytes smnh_payload(uint32_t counter);

// One "OPSB": node name, the length word (the property bytes' true length unless given) and
// the property bytes (a property-list payload).
struct OpsbEntry {
    std::optional<std::string_view> node = std::nullopt;
    Bytes properties = {};
    std::optional<int32_t> length = std::nullopt;
};
// "SMOP": the entries as "OPSB" records, then "END ".
Bytes smop_payload(std::span<const OpsbEntry> entries);

// One class of "SMJC": name, size word (the image's true size unless given), image.
struct JavaClassEntry {
    std::optional<std::string_view> name = std::nullopt;
    Bytes image = {};
    std::optional<uint32_t> size = std::nullopt;
};
// "SMJC": count (the true one unless given), start-up name, the classes.
Bytes smjc_payload(std::optional<std::string_view> startup, std::span<const JavaClassEntry> classes,
                   std::optional<int32_t> count = std::nullopt);

// One "7601": an optional "7699" (stored name, length word (true unless given), contents) and an
// optional "72PS" property-list payload, in that order, then "END ".
struct ResourceEntry {
    std::optional<std::string_view> name = std::nullopt;
    Bytes contents = {};
    std::optional<uint32_t> length = std::nullopt;
    bool has_file = true;
    std::optional<Bytes> properties = std::nullopt;
};
Bytes resource_record(const ResourceEntry& e);
// "7600": the resources as "7601" records, then "END ".
Bytes resources_payload(std::span<const ResourceEntry> entries);

// "AHEA": "AHE1" when asked, "AHE2" with its two values, "AHSB" with version, camera flag and
// matrix, then "END ".
struct AheaFields {
    bool ahe1 = false;
    std::optional<std::pair<int16_t, int16_t>> ahe2;
    struct Ahsb {
        int32_t anim_version = 0;
        int32_t camera_flag = -1;
        Matrix16 matrix = kIdentity16;
    };
    std::optional<Ahsb> ahsb;
};
Bytes ahea_payload(const AheaFields& f);

}  // namespace tvxtest
