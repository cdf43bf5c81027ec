// Test-only writer of sub-world definition records.
#include "support/world/SubWorldRecords.h"

#include "support/scene/MeshRecords.h"

namespace tvxtest {

// The cut is made on the finished payload, so it can fall in the middle of a field. A cut of 0
// leaves nothing; one at or past the full size changes nothing.
Bytes wrl1_payload(const Wrl1Fields& f) {
    ByteWriter w;
    w.str(f.name).str(f.url).str(f.file).u32(f.id).u8(f.limit).u32(f.max_instances);
    Bytes b = w.take();
    if (f.cut && *f.cut < b.size()) b.resize(*f.cut);
    return b;
}

Bytes wrl1_hunk(const Wrl1Fields& f) { return hunk("WRL1", wrl1_payload(f)); }

// No hunks and `end` false give an empty payload.
Bytes wrld_payload(std::initializer_list<Bytes> hunks, bool end) {
    ByteWriter w;
    for (const Bytes& h : hunks) w.raw(h);
    if (end) w.tag("END ");
    return w.take();
}

Bytes subworld_payload(const Wrl1Fields& f) { return wrld_payload({wrl1_hunk(f)}); }

}  // namespace tvxtest
