// Seed corpus of the world loader: worlds of each record generation with the fuzz target's own
// classes, bodies left unscrambled (the target scrambles them).
#include "fuzz/seeds/Seeds.h"
#include "support/fileformat/RecordWriter.h"
#include "support/fileformat/WorldFile.h"

namespace {

using tvxtest::ByteWriter;
using tvxtest::Bytes;
using tvxtest::tag;

constexpr uint32_t kReader = tag("FZRD");
constexpr uint32_t kNester = tag("FZNS");
constexpr uint32_t kEndPeeker = tag("FZEP");
constexpr uint32_t kStreamer = tag("FZST");

Bytes file(const Bytes& body, const char* version) {
    tvxtest::WorldFileOptions o;
    o.version = version;
    o.scrambled = false;
    return tvxtest::world_file(body, o);
}

Bytes reader_payload(uint32_t flags, const char* name, size_t extra, const char* version = "0300") {
    ByteWriter w(version);
    w.u32(flags).str(name).f32(1.0f).f32(-2.5f).f32(0.25f);
    for (size_t i = 0; i < extra; ++i) w.u8(uint8_t(i % 5 ? i : 0x41));
    return w.take();
}

tvxtest::Record record(uint32_t t, int32_t parent, Bytes payload, bool attach = false, int compression = 0) {
    tvxtest::Record r;
    r.tag = t;
    r.parent = parent;
    r.payload = std::move(payload);
    r.attach = attach;
    r.compression = compression;
    return r;
}

tvxtest::OldRecord old(uint32_t t, Bytes payload) {
    tvxtest::OldRecord r;
    r.tag = t;
    r.payload = std::move(payload);
    return r;
}

Bytes camera_payload(const char* version) {
    ByteWriter w(version);
    w.tag("ITEM").block(Bytes{1, 2, 3}).tag("END ").u32(7);
    return w.take();
}

}  // namespace

TVX_SEEDS(loader) {
    // Generation "0300": children, attachments, every compression, an unknown kind, a failing
    // load, a record naming a missing parent, the camera's pattern.
    tvxtest::RecordList flat;
    flat.add(record(kReader, 0, reader_payload(0, "a", 40)));
    flat.add(record(kReader, 1, reader_payload(0, "b", 90), true, 1));
    flat.add(record(kReader, 1, reader_payload(0, "c", 120), false, 2));
    flat.add(record(kReader, 2, reader_payload(1, "d", 300), false, 3));
    flat.add(record(tag("ZZZZ"), 0, reader_payload(0, "z", 10), false, 1));
    flat.add(record(kReader, 9, reader_payload(0, "orphan", 3)));
    flat.add(record(kEndPeeker, 0, camera_payload("0300")));
    flat.end();
    add(file(flat.bytes(), "0300"));
    add(file(flat.bytes(), "0950"));

    // Interleaved streams, one of which names the carrier as its parent.
    tvxtest::MultiStreamPayload m(3);
    tvxtest::EmbeddedRecord s0, s1, s2;
    s0.tag = kStreamer;
    s0.payload = reader_payload(0, "s0", 150);
    s1.tag = kStreamer;
    s1.parent = 2;
    s1.payload = Bytes(40, 0xFF);
    s2.tag = kReader;
    s2.parent = 1;
    s2.attach = true;
    s2.payload = reader_payload(0, "s2", 30);
    m.stream(0, s0).stream(1, s1).stream(2, s2).interleave(17);
    tvxtest::RecordList streams;
    streams.add(record(kReader, 0, reader_payload(0, "first", 5)));
    streams.add_multistream(m);
    streams.add(record(kReader, 4, reader_payload(0, "after", 5)));
    add(file(streams.bytes(), "0300"));

    // Generation "0100": nesting inside payloads, NUL-terminated strings.
    ByteWriter nest("0100");
    nest.u8(0).str("group");
    nest.raw(tvxtest::old_list({old(kReader, reader_payload(0, "in", 20, "0100")), old(kEndPeeker, camera_payload("0100"))},
                               false, true));
    add(file(tvxtest::old_body({old(kReader, reader_payload(0, "x", 8, "0100")), old(tag("QQQQ"), Bytes(9, 1)),
                                old(kNester, nest.bytes())},
                               false, true),
             "0100"));

    // Generation "0200": attachment and child lists.
    tvxtest::OldRecord top = old(kReader, reader_payload(0, "top", 12));
    top.attachments = {old(kReader, reader_payload(0, "att", 4))};
    top.children = {old(kReader, reader_payload(1, "kid", 6)), old(kEndPeeker, camera_payload("0200"))};
    top.children[0].children = {old(kReader, reader_payload(0, "grandkid", 2))};
    top.end_children = true;
    add(file(tvxtest::old_body({top, old(tag("QQQQ"), Bytes(3, 2)), old(kReader, reader_payload(0, "last", 1))}, true,
                               true),
             "0200"));

    // Edges: a header alone, an empty body, a newer major version.
    add(file({}, "0300"));
    add(Bytes{'T', 'v', 'x', 'F', '0', '9', '4', '0'});
    add(file(flat.bytes(), "1000"));
}
