// Fuzz target of the events record. The first byte picks the string form (bit 0: NUL-terminated
// strings of "0100" files) and the decimal file version the thresholds compare (bits 1-3); the
// rest is the record's payload, read into a world with named nodes, sounds and expressions.
#include "fuzz/ExpressionWorld.h"
#include "fuzz/FramedRecord.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    static constexpr uint32_t kVersions[8] = {0, 500, 899, 900, 929, 930, 940, 1000};
    SWworld world;
    tvxfuzz::populate_expression_world(world);
    for (uint32_t handle : {70u, 71u}) {
        int32_t error = 0;
        SWexpression* e = world.makeexpression("A.i+1", &error);
        if (SWexpressionnode* entry = e ? world.getexpressions()->add(e) : nullptr) entry->handle = handle;
    }
    world.ForceLoadFileVersion(kVersions[(data[0] >> 1) & 7]);
    const char* form = data[0] & 1 ? "0100" : "0300";
    tvxfuzz::load_framed<SWevents>(&world, data + 1, size - 1, tvx::load_le32(reinterpret_cast<const uint8_t*>(form)));
    return 0;
}
