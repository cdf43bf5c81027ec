// Fuzz target of the overlay records: the first byte picks the record ("STRI", "STRG", "RLYR",
// "LSPR") and the file version, or a whole "0300" record list loaded as a world so that layers
// and groups get their items as children. Whatever loaded is laid out and hit-tested.
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/FramedRecord.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/io/Keystream.h"
#include "fileformat/records/Records.h"
#include "fileformat/io/Stream.h"
#include "render/overlay/LayerSprites.h"
#include "render/overlay/RenderLayer.h"
#include "render/overlay/StretchGroup.h"
#include "render/overlay/StretchItem.h"

#include <vector>

namespace {

constexpr int kKinds = 5;
constexpr int kWorld = 4;
// Clear header (magic, version) and preamble (seed, spare word, total length) of a world file.
constexpr size_t kHeader = 20;

CTvx_Container* make(int kind) {
    switch (kind) {
    case 0: return new CTvxStretchItem;
    case 1: return new CTvxStretchGroup;
    case 2: return new CTvxRenderLayer;
    default: return new CTvx_LayerSprites;
    }
}

// Lays out and hit-tests every item of the tree, as a frame of the overlay would.
void exercise(CTvx_Container* c) {
    for (; c; c = c->GetNext()) {
        if (auto* item = dynamic_cast<CTvxStretchItem*>(c)) {
            item->Layout(nullptr, 0.0f, 64.0f, 0.0f, 48.0f, 1.0f, 1.0f);
            CTvxItemHit hit;
            item->Hittest(nullptr, 10.0f, 10.0f, &hit);
        } else if (auto* layer = dynamic_cast<CTvxRenderLayer*>(c)) {
            CTvxItemHit hit;
            layer->Hittest(nullptr, 10.0f, 10.0f, &hit);
        }
        exercise(c->GetChild());
    }
}

// The rest of the input is the record list of a "0300" world, scrambled here as files store it.
void load_world(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(kHeader + size);
    const uint8_t header[] = {'T', 'v', 'x', 'F', '0', '3', '0', '0'};
    std::copy(header, header + 8, file.begin());
    const uint32_t seed = 0x1234567u;
    tvx::store_le32(file.data() + 8, seed);
    tvx::store_le32(file.data() + 12, 0);
    tvx::store_le32(file.data() + 16, uint32_t(file.size()));
    uint32_t state = seed;
    for (size_t i = 0; i < size; ++i) file[kHeader + i] = data[i] ^ tvx::keystream_next(state);
    CTvx_Stream pipe;
    pipe.WriteBuffer(reinterpret_cast<const char*>(file.data()), int32_t(file.size()));
    pipe.SetEof(true);
    CTvx_ContainerBase root;
    root.Load(&pipe, tvx::fourcc("0940"), tvx::fourcc("TvxF"));
    root.BroadcastMessage(tvx::kMsgInitialise, 0, nullptr);
    exercise(root.GetChild());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t mode = data[0];
    if (mode % kKinds == kWorld) {
        load_world(data + 1, size - 1);
        return 0;
    }
    const uint32_t version = (mode / kKinds) % 2 ? tvx::records::kVersion0100 : tvx::records::kVersion0300;
    CTvx_ContainerBase root;
    CTvx_Container* object = make(mode % kKinds);
    root.AddChild(object);
    if (tvxfuzz::load_framed(object, data + 1, size - 1, version))
        object->MessageHandler(tvx::kMsgLoaded, 0, nullptr, object);
    root.BroadcastMessage(tvx::kMsgInitialise, 0, nullptr);
    exercise(root.GetChild());
    return 0;
}
