// Fuzz target of expression texts: the input is compiled (within the world's budget), solved
// and held to the reduction as written, bit for bit, run again as an action runs it, copied and
// solved again, then checked and cleaned as a loaded expression is, in a world of a few nodes and
// sounds.
#include "fuzz/support/ExpressionReference.h"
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
        {
            std::unique_ptr<SWproperty2> ours(world.solveexpression(e.get()));
            std::unique_ptr<SWproperty2> written = tvxfuzz::reference_solve(*e);
            if ((ours == nullptr) != (written == nullptr)) __builtin_trap();
            if (ours && !tvxfuzz::same_current_bits(ours.get(), written.get())) __builtin_trap();
        }
        // As an action runs it: in the expression's own working memory.
        e->storedest(e->solve());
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
