// Fuzz target of the expression-list record. The first byte picks the file version (even: the
// length-prefixed string form, odd: the NUL-terminated form); the rest is the record's payload,
// which is read and then every entry solved into its destination.
#include "fuzz/support/ExpressionWorld.h"
#include "fuzz/support/FramedRecord.h"
#include "fuzz/support/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    SWworld world;
    tvxfuzz::populate_expression_world(world);

    CTvx_FileBuffer buffer;
    tvxfuzz::frame_record(buffer, data + 1, size - 1);
    {
        CTvx_HunkFile reader(&buffer, false);
        reader.SetVersion(tvx::load_le32(reinterpret_cast<const uint8_t*>(data[0] % 2 == 0 ? "0300" : "0100")));
        CTvx_HunkFile record(&reader);
        world.getexpressions()->Load(&record);
    }
    for (auto* e = world.getexpressions()->getfirstentry(); e; e = static_cast<SWexpressionnode*>(e->next))
        tvxfuzz::solve_into(world, e->expression.get());
    return 0;
}
