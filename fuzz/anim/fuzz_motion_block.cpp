// Fuzz target of the motion expression block: byte 0 picks the animation version (bit 0: 4000,
// the named records; else 3000), the rest is an "MEBK" payload of coded motion and key-info
// records, read into a world of three mesh nodes whose engine meshes hold 5, 40 and 300
// keyframes. The block's owner limits records to 4096 keys or frames, which no motion may pass.
#include "fuzz/support/FramedRecord.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/LoadWorld.h"

#include "anim/blocks/MotExpBlock.h"
#include "nodes/Motion.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/PersistenceBase.h"
#include "fileformat/records/Records.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "world/core/AnimationHeader.h"
#include "nodes/MeshNode.h"

#include <memory>
#include <vector>

namespace {

constexpr size_t kMaxInput = 64 * 1024;
constexpr int64_t kFrameLimit = 4096;

// An animation header whose "AHSB" names the version.
void load_header(CTvx_AnimationHeader& header, int32_t version) {
    uint8_t bytes[4 + 4 + 4 + 4 + 64 + 4] = {};
    tvx::store_le32(bytes, tvx::fourcc("AHSB"));
    tvx::store_le32(bytes + 4, 4 + 4 + 64);
    tvx::store_le32(bytes + 8, uint32_t(version));
    tvx::store_le32(bytes + 12, uint32_t(-1));
    for (int i = 0; i < 4; ++i) tvx::store_le32(bytes + 16 + 20 * i, 0x3F800000u);  // the identity
    tvx::store_le32(bytes + 80, tvx::records::kEndTag);
    CTvx_FileBuffer buffer;
    buffer.Write(bytes, int32_t(sizeof bytes));
    CTvx_HunkFile reader(&buffer, false);
    header.Load(&reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    CTvx_AnimationHeader header;
    load_header(header, (data[0] & 1) ? 4000 : 3000);
    std::vector<std::unique_ptr<CTvx_MovableMesh>> engines;
    std::unique_ptr<SWworld> world = tvxfuzz::fresh_world();
    world->setanimationheader(&header);
    const int32_t keyframes[] = {5, 40, 300};
    std::vector<SWmeshnode*> nodes;
    for (int32_t i = 0; i < 3; ++i) {
        engines.push_back(std::make_unique<CTvx_MovableMesh>());
        engines.back()->setkeyframes(keyframes[i]);
        auto* n = new SWmeshnode();
        n->setmesh(engines.back().get());
        n->setid(i + 1);
        n->setname(i == 0 ? "a" : i == 1 ? "b" : "c");
        n->add(world->getrootnode());
        n->addmotion(new SWmotion());
        nodes.push_back(n);
    }
    auto* block = dynamic_cast<CTvx_MotExpBlock*>(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tvx::fourcc("MEBK"))));
    if (!block) return 0;
    block->SetFrameLimit(kFrameLimit);
    world->getobj()->AddChild(block);
    tvxfuzz::load_framed(block, data + 1, size - 1, tvx::fourcc("0940"));
    for (SWmeshnode* n : nodes)
        for (SWmotion* m = n->getfirstmotion(); m; m = m->GetNext())
            if (m->getnumkeys() > kFrameLimit) __builtin_trap();
    tvxfuzz::end_world(world);
    return 0;
}
