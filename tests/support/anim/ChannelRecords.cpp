// Test-only writer of motion-channel records.
#include "support/anim/ChannelRecords.h"

namespace tvxtest {

// The fixed part takes 71 bytes: 1 + 1 + 4 + 1, then 16 floats of 4 bytes. Only the target string
// after it varies in length.
Bytes ChannelRecord::base_body(const ChannelBase& b) {
    ByteWriter w;
    w.u8(b.loop).u8(b.oscillate).i32(b.repeat).u8(b.flags);
    for (float f : b.custom) w.f32(f);
    // A missing target is passed on as nullopt and so stays distinct from a target that is present
    // but empty.
    w.str(b.target ? std::optional<std::string_view>(*b.target) : std::nullopt);
    return w.take();
}

Bytes ChannelRecord::keyframes_body(const KeyframesParams& k) {
    ByteWriter w;
    w.f64(k.transition).u8(k.byte_a).u8(k.hierarchy).u8(k.byte_b).i32(k.start).i32(k.end).u8(k.retarget);
    w.f64(k.retargeted).u32(k.word).u8(k.position).u8(k.rotation);
    return w.take();
}

Bytes ChannelRecord::jumpto_body(const JumpToParams& j) {
    ByteWriter w;
    w.f64(j.transition).u8(j.byte).u8(j.hierarchy).i32(j.target).u32(j.word);
    return w.take();
}

ChannelRecord& ChannelRecord::base(const ChannelBase& b, std::optional<int32_t> size) {
    return record(tag("7444"), base_body(b), size);
}

ChannelRecord& ChannelRecord::soundtrack(std::optional<std::string_view> name, std::optional<int32_t> size) {
    w_.sized(tag("7486"), size, [&] { w_.str(name); });
    return *this;
}

ChannelRecord& ChannelRecord::motion_name(std::optional<std::string_view> name, std::optional<int32_t> size) {
    w_.sized(tag("7469"), size, [&] { w_.str(name); });
    return *this;
}

// Shares its tag with jumpto, so the tag alone does not tell the two layouts apart; the test must
// pair the body with the right channel kind.
ChannelRecord& ChannelRecord::keyframes(const KeyframesParams& k, std::optional<int32_t> size) {
    return record(tag("7443"), keyframes_body(k), size);
}

ChannelRecord& ChannelRecord::jumpto(const JumpToParams& j, std::optional<int32_t> size) {
    return record(tag("7443"), jumpto_body(j), size);
}

// The body is written whole even when `size` disagrees with it, which is how a test gets a record
// whose size word lies.
ChannelRecord& ChannelRecord::record(uint32_t t, std::span<const uint8_t> body, std::optional<int32_t> size) {
    w_.sized(t, size, [&] { w_.raw(body); });
    return *this;
}

// Writes the bare tag with no size word. No other method adds it, so a complete record needs this
// call after its last sub-record.
ChannelRecord& ChannelRecord::end() {
    w_.tag("END ");
    return *this;
}

ChannelRecord& ChannelRecord::raw(std::span<const uint8_t> b) {
    w_.raw(b);
    return *this;
}

}  // namespace tvxtest
