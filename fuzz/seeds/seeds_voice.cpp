// Seed corpora of the coded sound and speech script fuzz targets, written by the test writers:
// Tarvoice and Tarsound records of packed frames (whole, cut and with trailing bytes), history
// scripts over counting bytes, and speech scripts.
#include "fuzz/seeds/Seeds.h"
#include "support/media/SoundRecords.h"
#include "support/media/SpeechRecords.h"
#include "support/media/VoiceRecords.h"

#include <random>
#include <vector>

namespace {

using namespace tvxtest;

// A whole record without its tag and size word, behind a one-byte prefix.
Bytes body_with_prefix(uint8_t prefix, const Bytes& record) {
    // The record must be at least 8 bytes long, since subspan past the end is undefined.
    return tvxseeds::joined({prefix}, std::span<const uint8_t>(record).subspan(8));
}

// Drops bytes from the end. The size check keeps the unsigned subtraction from wrapping: 3 bytes
// with a drop of 5 give an empty result.
Bytes cut(Bytes b, size_t drop) {
    b.resize(b.size() > drop ? b.size() - drop : 0);
    return b;
}

}  // namespace

TVX_SEEDS(tarvoice_record) {
    add(body_with_prefix(0, sc_record("Base", 0, pack_sc_frames(sc_test_frames(7, 0)))));
    add(body_with_prefix(0, sc_record("Mixed", 1, pack_sc_frames(sc_test_frames(9, 2)))));
    add(body_with_prefix(0, sc_record("Enhanced", 2, pack_sc_frames(sc_test_frames(4, 1)))));
    add(body_with_prefix(0, sc_record("Odd", 5, cut(pack_sc_frames(sc_test_frames(5, 2)), 5))));
    // The second frame is altered before packing, so the odd continuation value sits inside an
    // otherwise ordinary stream.
    std::vector<ScFrame> bad = sc_test_frames(4, 0);
    ScEnhancement third;
    third.continuation = 1;
    bad[1].enhancement = third;
    add(body_with_prefix(0, sc_record("Bad", 1, pack_sc_frames(bad))));
    add(body_with_prefix(1, rt24_record("Rt", pack_rt24_frames(rt24_test_frames(12)))));
    Bytes trailing = pack_rt24_frames(rt24_test_frames(5));
    trailing.insert(trailing.end(), {1, 2, 3, 4, 5, 6, 7});
    add(body_with_prefix(1, rt24_record("Trailing", trailing)));
    add(body_with_prefix(1, rt24_record("Cut", cut(pack_rt24_frames(rt24_test_frames(3)), 2))));
    add(body_with_prefix(1, rt24_record("Empty", {})));
}

TVX_SEEDS(tarsound_record) {
    // The fixed seed makes the frames the same on every run. The loop shares this one generator,
    // so a changed or added draw alters all later random frames.
    std::mt19937 rng(48);
    const TsCodec order[] = {TsCodec::AC08, TsCodec::AC10, TsCodec::ACS20, TsCodec::AC24, TsCodec::ACS48};
    // i is both the prefix byte and the index into order, so reordering the codecs changes which
    // prefix goes with which record.
    for (uint8_t i = 0; i < 5; ++i) {
        const TsLayout l = ts_layout(order[i]);
        const std::vector<TsFrame> frames = {ts_random_frame(l, 0, rng), ts_frame(l, 15), ts_random_frame(l, 1, rng)};
        add(body_with_prefix(i, tarsound_record(order[i], "Music", tarsound_stream(order[i], frames, false))));
        // Same frames as the record before it; only the name and the last stream argument differ.
        add(body_with_prefix(i, tarsound_record(order[i], "Cut", tarsound_stream(order[i], frames, true))));
    }
    add(body_with_prefix(0, tarsound_record(TsCodec::AC08, "Noise", counting_bytes(1200))));
}

// The second script asks to go back 45 with a history of 40, and later 10 with a history of 3. The
// third asks for 47 + 47 - 47 + 47 + 20 = 114 bytes of a 100-byte source.
TVX_SEEDS(voxdevice) {
    // (kind, value) pairs: 0 get, 1 seek back, 2 history size.
    const std::vector<std::vector<uint8_t>> scripts = {
        {2, 40, 0, 19, 1, 3, 0, 19, 1, 3, 0, 19, 1, 3, 0, 19},
        {0, 10, 1, 5, 2, 40, 0, 30, 1, 45, 0, 40, 2, 3, 1, 10, 0, 8},
        {2, 63, 0, 47, 0, 47, 1, 47, 0, 47, 2, 0, 0, 20},
    };
    for (const auto& s : scripts) {
        // The pair count marks where the script ends and the source bytes begin: 16 script bytes
        // give 8. Scripts need an even length below 512 to fit the byte.
        Bytes in{uint8_t(s.size() / 2)};
        in.insert(in.end(), s.begin(), s.end());
        const Bytes source = counting_bytes(100);
        in.insert(in.end(), source.begin(), source.end());
        add(in);
    }
}

TVX_SEEDS(bvsh) {
    // The leading numbers climb to 21 and then fall back to 2, and the value lists vary from one
    // to three entries.
    const Bytes face = speech_script_payload(
        "hello", "face", "jaw", 30,
        {{0, {0.5f, 1.0f, 0.0f}}, {17, {0.25f}}, {19, {0.1f, 0.2f}}, {20, {0.2f}}, {21, {0.0f, 0.3f}}, {2, {7.0f}}});
    // One value is given beside a 50.
    const Bytes cut_counts = speech_script_payload("c", "face", "b", 30, {{1, {1.0f}, 50}});
    const Bytes negative = speech_script_payload("n", "face", "b", 30, {}, -4);
    const struct {
        uint8_t time, extra;
        Bytes body;
    } cases[] = {
        {0, 8, speech_record_body(face)},
        {1, 14, speech_record_body(face, {{"XTRA", counting_bytes(9)}})},
        {2, 7, speech_record_body(face)},
        {0, 31, speech_record_body(cut_counts)},
        {0, 0, speech_record_body(negative)},
    };
    for (const auto& c : cases) {
        // The braces make a two-byte buffer of these values; parentheses would mean c.time copies
        // of c.extra.
        Bytes in{c.time, c.extra};
        in.insert(in.end(), c.body.begin(), c.body.end());
        add(in);
    }
}
