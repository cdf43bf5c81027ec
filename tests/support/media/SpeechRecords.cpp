// The speech script records.
#include "support/media/SpeechRecords.h"

namespace tvxtest {

Bytes speech_script_payload(std::string_view name, std::string_view skin, std::string_view bone, int32_t rate,
                            const std::vector<SpeechTrackRecord>& tracks, std::optional<int32_t> track_count) {
    ByteWriter w;
    w.str(name).str(skin).str(bone).i32(rate).i32(track_count ? *track_count : int32_t(tracks.size()));
    for (const SpeechTrackRecord& t : tracks) {
        w.i32(t.count ? *t.count : int32_t(t.samples.size())).u32(t.type);
        for (float s : t.samples) w.f32(s);
    }
    return w.take();
}

Bytes speech_record_body(const Bytes& script_payload, const std::vector<std::pair<const char*, Bytes>>& before) {
    ByteWriter w;
    for (const auto& [tag, payload] : before) w.raw(std::string_view(tag, 4)).block(payload);
    w.tag("BVSH").block(script_payload);
    w.tag("END ");
    return w.take();
}

}  // namespace tvxtest
