// Fuzz target of the particle records: bit 0 of the first byte picks "PSYS" or "PSDY", the next
// eight bytes are four frame steps in milliseconds (16 bits each), and the rest is the record's
// payload, read under a world root bound to the recording twin host. The system is then started,
// stepped through the four frames into a recording device (transform, then drawing), killed and
// drawn once more.
#include "fuzz/support/FramedRecord.h"
#include "fuzz/support/FuzzTarget.h"

#include "anim/ParticleSystemDummy.h"
#include "fileformat/io/Bytes.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "scene/Object.h"
#include "support/render/RecordingDevice.h"
#include "support/scene/RecordingTwinHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9 || size > (1u << 20)) return 0;
    tvxtest::RecordingTwinHost host;
    CTvx_Object root;
    host.object = &root;
    host.load_version = 501;
    host.link(&root);
    CTvx_ParticleSystem* system = (data[0] & 1) ? new CTvx_ParticleSystemDummy : new CTvx_ParticleSystem;
    root.AddNode(system);
    tvxfuzz::load_framed(system, data + 9, size - 9, tvx::fourcc("0501"));

    // One device for every input: building its lookup map costs far more than a run.
    static tvxtest::RecordingDevice& device = *[] {
        auto* d = new tvxtest::RecordingDevice;
        d->Init();
        d->recording = false;
        d->SetRenderSize(64, 48);
        d->CreateMatrix();
        return d;
    }();
    CTvx_TLPolygonList opaque, transparent;
    const CTvx_Matrix view;
    uint32_t t = 1;
    system->Start();
    for (int frame = 0; frame < 5; ++frame) {
        if (frame < 4) t += uint32_t(data[1 + 2 * frame] | data[2 + 2 * frame] << 8);
        if (frame == 4) system->Kill();
        opaque.FlushTLPolygons();
        transparent.FlushTLPolygons();
        root.GetNode()->TransformRecurse(CTvx_Matrix());
        device.SetTime(t);
        root.GetNode()->RenderRecurse(&device, &opaque, &transparent, view);
    }
    return 0;
}
