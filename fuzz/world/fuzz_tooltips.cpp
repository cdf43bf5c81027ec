// Fuzz target of the tooltip record: the input is a "TTIP" payload read into a world with two
// named nodes. The tooltip is added and fixed, shown, moved, faded on a stepped clock while the
// world's sprite layer draws and hit-tests it, hidden halfway, cloned and fixed again, and at
// last hidden and removed; the world takes the clone down with it.
#include "fuzz/support/FramedRecord.h"
#include "fuzz/support/FuzzTarget.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/Records.h"
#include "fileformat/Timer.h"
#include "render/device/RenderDeviceSoft.h"
#include "render/engineroot/Tarvex.h"
#include "render/overlay/LayerSprites.h"
#include "scene/Layer.h"
#include "scene/Object.h"
#include "nodes/Node.h"
#include "world/ui/ToolTips.h"
#include "world/core/World.h"

namespace {

uint32_t g_now = 1000;
uint32_t fuzz_clock() { return g_now; }

void add_node(SWworld& world, const char* name) {
    auto* n = new SWnode;
    n->setname(name);
    n->add(world.getrootnode());
}

void draw_and_hit(SWworld& world, CTvx_RenderDeviceSoft& device) {
    device.SceneBegin();
    world.getobj()->Render(&device);
    device.SceneEnd();
    CTvxItemHit hit;
    for (float x : {-0.75f, 0.0f, 0.5f}) world.getlayersprites()->Hittest(&device, x, -0.5f, &hit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // Made once: a device's pools cost far more to set up than a run of this target.
    static CTvx_RenderDeviceSoft* const device = [] {
        CTvx_Tarvex::GenerateTables();
        CTvx_Timer::SetClock(fuzz_clock);
        auto* d = new CTvx_RenderDeviceSoft();
        d->Init();
        d->SetRenderSize(64, 32);
        return d;
    }();

    SWworld world;
    add_node(world, "a");
    add_node(world, "b");
    auto* tip = new CTvx_ToolTip();
    if (!tvxfuzz::load_framed(tip, data, size, tvx::records::kVersion0300)) {
        delete tip;
        return 0;
    }
    CTvx_ToolTips* tips = world.gettooltips();
    tips->Add(tip);
    tips->FixTooltips();

    tip->Show(false);
    tip->SetPos({3.0f, 4.0f});
    world.sethoverposition(7, 9);
    for (int step = 0; step < 4; ++step) {
        g_now += 40;
        tips->ProgressFaders();
        if (step == 1) tip->Hide(false);
        draw_and_hit(world, *device);
    }
    CTvx_ToolTip* clone = tips->Clone(tip);
    tips->Add(clone);
    tips->FixTooltip(clone);
    clone->Show(false);
    g_now += 40;
    tips->ProgressFaders();
    draw_and_hit(world, *device);
    tips->HideAll(false);
    tips->ProgressFaders();
    tips->HideAll(true);
    tips->Remove(tip);
    return 0;
}
