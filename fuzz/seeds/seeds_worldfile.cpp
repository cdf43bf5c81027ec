// Seed corpus of the world file byte source: whole scrambled files of tagged sized records.
#include "fuzz/seeds/Seeds.h"
#include "support/fileformat/Encoders.h"
#include "support/fileformat/WorldFile.h"

namespace {

using tvxtest::Bytes;

Bytes records(int n, bool end_tag) {
    tvxtest::ByteWriter w;
    for (int i = 0; i < n; ++i) {
        w.tag(i % 2 ? "NODE" : "MESH");
        size_t mark = w.begin_block();
        w.u32(uint32_t(i)).f32(1.5f * float(i)).str("name");
        size_t inner = w.begin_block();
        w.zeros(size_t(i) * 3);
        w.end_block(inner);
        w.end_block(mark);
    }
    if (end_tag) w.tag("END ");
    return w.take();
}

}  // namespace

TVX_SEEDS(worldfile) {
    add(tvxtest::world_file(records(3, true)));
    add(tvxtest::world_file(records(40, false)));
    add(tvxtest::world_file({}));
    tvxtest::WorldFileOptions cut;
    cut.truncate_at = 14;  // inside the preamble
    add(tvxtest::world_file(records(2, true), cut));
    tvxtest::ByteWriter wrong;
    wrong.tag("NODE");
    size_t mark = wrong.begin_block();
    wrong.u32(7);
    wrong.end_block(mark, 0x7FFFFFF0);  // a size far beyond the file
    wrong.tag("END ");
    add(tvxtest::world_file(wrong.bytes()));
    // A record whose payload is LZ-compressed, as compression views read it.
    tvxtest::ByteWriter packed;
    packed.tag("MESH").block(tvxtest::compress(records(5, true), 1)).tag("END ");
    add(tvxtest::world_file(packed.bytes()));
}
