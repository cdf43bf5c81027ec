// Test-only writer of "SMBK" records.
#include "support/anim/SubMotionRecords.h"

namespace tvxtest {

Bytes smbk_payload(std::span<const SubMotionEntry> entries, std::optional<int32_t> node_count,
                   std::string_view version) {
    ByteWriter w(version);
    // The override replaces just the written count, here and for range_count below. The loops
    // still write what the vectors hold, so range_count 5 over two ranges promises three that
    // never follow.
    w.i32(node_count.value_or(int32_t(entries.size())));
    for (const SubMotionEntry& e : entries) {
        w.str(e.node);
        w.i32(e.range_count.value_or(int32_t(e.ranges.size())));
        for (const SubMotionRange& r : e.ranges) w.u32(r.id).str(r.name).i32(r.first).i32(r.last);
    }
    return w.take();
}

}  // namespace tvxtest
