// Test-only set-up for twin-bound nodes.
#include "support/TwinFixture.h"

#include "fileformat/FileBuffer.h"
#include "fileformat/HunkFile.h"
#include "scene/Movable.h"
#include "support/SceneRecords.h"

namespace tvxtest {

TwinWorld::TwinWorld() {
    host.object = &world.root;
    host.link(&world.root);
}

void TwinWorld::attach(CTvx_Container* node, CTvx_Container* parent) {
    // Without a parent, the node is cast unchecked to CTvx_Node, so a parentless node must really
    // be one.
    if (parent)
        parent->AddChild(node);
    else
        world.root.AddNode(static_cast<CTvx_Node*>(node));
}

TestTwin* twin_of(CTvx_Container* node) {
    // A null node or one that is not a CTvx_Movable gives nullptr here, but the cast of the twin
    // to TestTwin is unchecked.
    auto* m = dynamic_cast<CTvx_Movable*>(node);
    return m ? static_cast<TestTwin*>(m->GetTwin()) : nullptr;
}

bool load_record(CTvx_Container& c, std::span<const uint8_t> payload, std::string_view version) {
    ByteWriter w;
    w.u32(uint32_t(payload.size())).raw(payload);
    CTvx_FileBuffer buffer;
    buffer.Write(w.bytes().data(), int32_t(w.size()));
    CTvx_HunkFile reader(&buffer, false);
    // The version is set on the outer reader before the nested record reader is built from it.
    reader.SetVersion(version_code(version));
    CTvx_HunkFile record(&reader);
    return c.Load(&record);
}

}  // namespace tvxtest
