// Fuzz target of expressions. The first byte picks the input's meaning: 0 an expression text
// (compiled, solved, stored and cleaned), 1 or 2 an expression-list payload in the length-prefixed
// or NUL-terminated string form (read, then every entry solved into its destination). The world
// holds a few nodes and sounds with properties of every kind.
#include "fuzz/FramedRecord.h"
#include "fuzz/FuzzTarget.h"

#include "fileformat/Bytes.h"
#include "fileformat/FileBuffer.h"
#include "fileformat/HunkFile.h"
#include "media/Sound.h"
#include "world/Node.h"
#include "world/World.h"

#include <memory>
#include <string>

namespace {

void fill(SWproperties2& owner, int32_t handle_base) {
    const int32_t kinds[] = {1, 2, 4, 8, 16, 32, 64};
    const char* names[] = {"s", "i", "b", "f", "v", "q", "m"};
    for (int k = 0; k < 7; ++k) {
        auto* p = new SWproperty2(kinds[k]);
        p->setname(names[k]);
        p->setinitialvalue(int32_t(k + 2));
        p->sethandle(uint32_t(handle_base + k));
        owner.add(&p);
    }
}

void solve_into(SWworld& world, SWexpression* e) {
    std::unique_ptr<SWproperty2> r(world.solveexpression(e));
    if (e) e->storedest(r.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    SWworld world;
    for (const char* name : {"A", "B", "Box"}) {
        auto* n = new SWnode();
        n->setname(name);
        n->add(world.getrootnode());
        fill(*n, 100 + 10 * name[0]);
    }
    for (const char* name : {"Bell", "Box"}) {
        auto* s = new CTvx_Sound(name);
        fill(*s, 2000 + 10 * name[0]);
        world.getsounds()->Add(s);
    }

    if (data[0] % 3 == 0) {
        const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
        int32_t code = 0;
        std::unique_ptr<SWexpression> e(world.makeexpression(text.c_str(), &code));
        if (e) {
            e->setdeststring("Box.f");
            solve_into(world, e.get());
            SWexpression copy(e.get());
            solve_into(world, &copy);
        }
        SWexpression clean(&world);
        clean.setsource(text.c_str());
        world.checkcleanexpression(&clean);
        solve_into(world, &clean);
        return 0;
    }

    CTvx_FileBuffer buffer;
    tvxfuzz::frame_record(buffer, data + 1, size - 1);
    {
        CTvx_HunkFile reader(&buffer, false);
        reader.SetVersion(tvx::load_le32(reinterpret_cast<const uint8_t*>(data[0] % 3 == 1 ? "0300" : "0100")));
        CTvx_HunkFile record(&reader);
        world.getexpressions()->Load(&record);
    }
    for (auto* e = world.getexpressions()->getfirstentry(); e; e = static_cast<SWexpressionnode*>(e->next))
        solve_into(world, e->expression.get());
    return 0;
}
