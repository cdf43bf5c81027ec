// Fuzz target of expression texts: the input is compiled, solved, copied and solved again, then
// checked and cleaned as a loaded expression is, in a world of a few nodes and sounds.
#include "fuzz/support/ExpressionWorld.h"
#include "fuzz/support/FuzzTarget.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    SWworld world;
    tvxfuzz::populate_expression_world(world);

    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t code = 0;
    std::unique_ptr<SWexpression> e(world.makeexpression(text.c_str(), &code));
    if (e) {
        e->setdeststring("Box.f");
        tvxfuzz::solve_into(world, e.get());
        SWexpression copy(e.get());
        tvxfuzz::solve_into(world, &copy);
    }
    SWexpression clean(&world.events());
    clean.setsource(text.c_str());
    world.checkcleanexpression(&clean);
    tvxfuzz::solve_into(world, &clean);
    return 0;
}
