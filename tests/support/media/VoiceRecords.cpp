// Test-only writer of the Tarsound and Tarvoice sound records.
#include "support/media/VoiceRecords.h"

#include "support/media/SoundRecords.h"

#include <string>

namespace tvxtest {

TsRecordKind ts_record_kind(TsCodec codec) {
    switch (codec) {
    case TsCodec::AC08: return {"7492", 1, 8000};
    case TsCodec::AC10: return {"7493", 1, 11025};
    case TsCodec::ACS20: return {"7494", 2, 11025};
    case TsCodec::AC24: return {"7495", 1, 22050};
    case TsCodec::ACS48: return {"7496", 2, 22050};
    }
    return {"7492", 1, 8000};
}

Bytes tarsound_stream(TsCodec codec, const std::vector<TsFrame>& frames, bool cut_last) {
    const TsLayout layout = ts_layout(codec);
    Bytes out;
    for (size_t i = 0; i < frames.size(); ++i) {
        Bytes frame = ts_pack_frames(layout, {frames[i]});
        const bool last = i + 1 == frames.size();
        if (!(last && cut_last)) frame.resize(558, 0);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

namespace {

template <size_t N>
Bytes record(const char (&tag)[N], std::string_view name, uint16_t channels, uint32_t rate, const Bytes& stream,
             std::optional<int8_t> variant = std::nullopt) {
    const std::string stored = std::string(name) + ".wav";
    return coded_sound_record(tag, name, stored, 16, channels, rate, stream, variant);
}

}  // namespace

Bytes tarsound_record(TsCodec codec, std::string_view name, const Bytes& stream) {
    const TsRecordKind kind = ts_record_kind(codec);
    const std::string stored = std::string(name) + ".wav";
    return coded_sound_record(kind.tag, name, stored, 16, kind.channels, kind.rate, stream);
}

Bytes rt24_record(std::string_view name, const Bytes& stream) { return record("7491", name, 1, 8000, stream); }

Bytes sc_record(std::string_view name, int8_t variant, const Bytes& stream) {
    return record("7490", name, 1, 8000, stream, variant);
}

std::vector<Rt24Codes> rt24_test_frames(size_t n) {
    std::vector<Rt24Codes> out(n);
    for (size_t i = 0; i < n; ++i) {
        Rt24Codes& c = out[i];
        c.pv = uint8_t(i % 16);
        c.pitch = uint8_t(40 + 13 * i % 200);
        c.energy = uint8_t(20 + 7 * i % 40);
        for (size_t k = 0; k < c.lsf.size(); ++k) c.lsf[k] = uint8_t((i + k) % (k == 0 || k >= 6 ? 8 : 16));
        c.spare = uint8_t(i & 1);
    }
    return out;
}

std::vector<ScFrame> sc_test_frames(size_t n, size_t enhanced) {
    std::vector<ScFrame> out(n);
    for (size_t i = 0; i < n; ++i) {
        ScFrame& f = out[i];
        f.base.pitch = uint32_t(30 + 11 * i % 200);
        f.base.gain = uint32_t(20 + 5 * i % 40);
        f.base.voicing = uint32_t(i % 16);
        for (size_t k = 0; k < f.base.envelope.size(); ++k)
            f.base.envelope[k] = uint32_t((i * 3 + k) % (1u << kScEnvelopeWidths[k]));
        if (enhanced != 0 && i % enhanced == enhanced - 1) {
            ScEnhancement e;
            e.refinement = {uint32_t(i % 8), uint32_t((i + 3) % 8)};
            for (size_t k = 0; k < e.phase.size(); ++k) e.phase[k] = uint32_t((i * 5 + k * 17) % 128);
            f.enhancement = e;
        }
    }
    return out;
}

}  // namespace tvxtest
