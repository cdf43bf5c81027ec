// Fuzz target of downloaded sub-world files: the bytes arrive through the sub-world download into
// a fixed main world, in the browser's blocks, are merged twice, hidden and shown, run for a
// step, one instance is unloaded, the world steps again and stops.
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/LoadWorld.h"

#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "nodes/Movable.h"
#include "world/subworld/SubWorlds.h"

#include <algorithm>

namespace {

constexpr size_t kMaxInput = 128 * 1024;
constexpr size_t kBlock = 16384;

// A host that accepts every request; the bytes are its stream.
class AcceptingWorld : public SWworld {
public:
    bool ImportZO(const char*, const char*) override { return true; }
};

void deliver(SWworld& world, const uint8_t* data, size_t size) {
    CTvx_SubWorlds* subworlds = world.getsubworlds();
    if (!subworlds->InitDownload()) return;
    for (size_t at = 0; at < size; at += kBlock)
        subworlds->StreamData(reinterpret_cast<const char*>(data + at), int32_t(std::min(kBlock, size - at)));
    subworlds->EndDownload();
    subworlds->Download();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    AcceptingWorld world;
    if (!tvxfuzz::private_folder().empty()) world.tempfiles().settemppath(tvxfuzz::private_folder().c_str());
    world.setbaseurl("http://example.test/main.zo");
    // The fixed main world: a node to place under and an event to signal.
    auto* rig = new SWmovable();
    rig->setname("rig");
    rig->setid(1);
    rig->add(world.getrootnode());
    world.events().addevent(false, tvx::interact::kEventManual)->setname("Arrived");

    CTvx_SubWorlds* subworlds = world.getsubworlds();
    CTvx_SubWorld* shop = subworlds->Add();
    shop->SetName("Shop");
    shop->SetUrl("shop.zo");
    SWimportzoactionnode action;
    action.setrootname("rig");
    for (int i = 0; i < 2; ++i) {
        subworlds->ScheduleDownload(shop, &action, "Arrived");
        deliver(world, data, size);
    }
    shop->Hide(true, false);
    shop->UnHide(false, true);
    world.setsimulationstatus(true, false);
    world.step(false, false);
    subworlds->Unload(shop, nullptr, false, true);
    world.step(false, false);
    world.setsimulationstatus(false, true);
    world.step(false, false);
    return 0;
}
