// Seed corpora of the sound fuzz targets, written by the test world writer: sound lists and sound
// containers with every codec head, raw sound records with awkward stored names, and wave files
// for the child's stream with block sizes that do and do not divide their data.
#include "fuzz/seeds/Seeds.h"
#include "support/interact/PropertyRecords.h"
#include "support/media/SoundRecords.h"

#include <vector>

namespace {

using namespace tvxtest;

Bytes with_prefix(std::initializer_list<uint8_t> prefix, const Bytes& rest) {
    Bytes out(prefix);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// The body of a "7499" record (what the codec reads).
Bytes raw_body(std::optional<std::string_view> name, std::optional<std::string_view> stored, const Bytes& data,
               std::optional<uint32_t> length = std::nullopt) {
    // The first 8 bytes of the packed record are cut off, so the packer must return at least that
    // many. `length` is handed on separately from `data` and need not match its size.
    const Bytes whole = raw_sound_record(name, stored, data, length);
    return Bytes(whole.begin() + 8, whole.end());
}

}  // namespace

// The first byte of each input tells the two shapes apart: 0 goes before a whole sound list
// payload, 1 before the body of a single sound record.
TVX_SEEDS(sound_list) {
    const std::vector<Bytes> codecs = {
        raw_sound_record("Door", "C:\\sounds\\door.wav", counting_bytes(64)),
        raw_sound_record("Song", "/music/song.mid", counting_bytes(16)),
        raw_sound_record("Empty", std::nullopt, counting_bytes(4)),
        raw_sound_record("Dots", "..", counting_bytes(4)),
        raw_sound_record("Option", "-x", counting_bytes(4)),
        raw_sound_record("Short", "short.wav", counting_bytes(10), 5000),
        coded_sound_record("7490", "Voice", "voice.wav", 16, 1, 8000, counting_bytes(20), 1),
        coded_sound_record("7491", "Rt", "rt.wav", 16, 1, 8000, counting_bytes(20)),
        coded_sound_record("7496", "Wide", "wide.wav", 16, 2, 22050, counting_bytes(20)),
        coded_sound_record("7492", "Low", "low.wav", 16, 1, 8000),
    };
    std::vector<SoundListEntry> entries;
    // The flag is set for one entry in three, here indices 1, 4 and 7 (Song, Option and Rt), so
    // the list mixes both values. Each entry holds just its codec record.
    for (size_t i = 0; i < codecs.size(); ++i)
        entries.push_back({i % 3 == 1, sound_record_body(std::vector<Bytes>{codecs[i]})});
    add(with_prefix({0}, sound_list_payload(entries)));
    const Bytes props = simple_property_list(8, "Volume", StoredValue::real(0.5f));
    // One entry with two registrations, 1 and 2, the codec record between them and the property
    // list last.
    const SoundListEntry twice[] = {{false, sound_record_body(std::vector<Bytes>{
                                                sound_registration_record(1), codecs[0],
                                                sound_registration_record(2), sound_properties_record(props)})}};
    add(with_prefix({0}, sound_list_payload(twice)));
    // Every codec again as a record of its own, between two registrations that carry the same
    // number.
    for (const Bytes& c : codecs)
        add(with_prefix({1}, sound_record_body(std::vector<Bytes>{sound_registration_record(1), c,
                                                                  sound_registration_record(1)})));
    // The one body built with false as second argument, and with no registration around the codec
    // record.
    add(with_prefix({1}, sound_record_body(std::vector<Bytes>{codecs[0]}, false)));
}

TVX_SEEDS(wave_record) {
    add(raw_body("Door", "door.wav", counting_bytes(100)));
    add(raw_body("Big", "a\\b/big.wav", counting_bytes(9000)));
    // A length of 70000 is passed for only 50 bytes of data; the seeds without this argument leave
    // the length to the packer.
    add(raw_body("Cut", "cut.wav", counting_bytes(50), 70000));
    add(raw_body("None", std::nullopt, Bytes{}));
    add(raw_body("Up", "../../up.wav", counting_bytes(8)));
    add(raw_body(std::nullopt, "-rf", counting_bytes(8)));
}

TVX_SEEDS(child_stream) {
    // The block sizes against the data: 100 bytes in blocks of 32 leave 4 over, 256 divide evenly
    // by 64, 256 by 7 leave 4, and 300 do not fill one block of 4096. Block size 0 and 30 bytes of
    // value 1 in place of a wave file close the table.
    const struct {
        uint32_t block;
        uint8_t buffer;
        Bytes file;
    } cases[] = {
        {32, 255, wave_file(1, 8000, 8, counting_bytes(100))},
        {64, 255, wave_file(2, 22050, 16, counting_bytes(256))},
        {7, 3, wave_file(2, 22050, 16, counting_bytes(256), 100, Bytes{'R', 'I'})},
        {4096, 1, wave_file(1, 11025, 16, counting_bytes(300), 0xFFFFFFFFu)},
        {0, 10, wave_file(1, 8000, 8, counting_bytes(10))},
        {16, 10, Bytes(30, 1)},
    };
    for (const auto& c : cases) {
        // Five bytes go before the file: the block size, low byte first, then `buffer`. A block of
        // 4096 (0x1000) is written as 00 10 00 00.
        Bytes in{uint8_t(c.block), uint8_t(c.block >> 8), uint8_t(c.block >> 16), uint8_t(c.block >> 24), c.buffer};
        in.insert(in.end(), c.file.begin(), c.file.end());
        add(in);
    }
}
