// Fuzz target of the scene records: the first byte picks the record kind and the file version,
// the rest is the record's payload, read as the loader reads it (a sized block) into an object
// linked under a tree root. Whatever loaded is then initialised and walked.
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/FramedRecord.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "render/engineroot/Tarvex.h"
#include "scene/nodes/Background.h"
#include "scene/nodes/BackgroundContainer.h"
#include "scene/Header.h"
#include "scene/materials/Material.h"
#include "scene/materials/MaterialContainer.h"
#include "scene/nodes/Node.h"
#include "scene/nodes/NodeContainer.h"
#include "scene/textures/Texture.h"

#include <memory>
#include <mutex>

namespace {

CTvx_Container* make(int kind) {
    switch (kind) {
    case 0: return new CTvx_Node;
    case 1: return new CTvx_NodeContainer;
    case 2: return new CTvx_Material;
    case 3: return new CTvx_MaterialContainer;
    case 4: return new CTvx_Header;
    case 5: return new CTvx_Background;
    default: return new CTvx_BackgroundContainer;
    }
}

// Every material reads its textures and tables end to end; every node chain is walked.
void exercise(CTvx_Container* c) {
    for (; c; c = c->GetNext()) {
        if (auto* m = dynamic_cast<CTvx_Material*>(c)) {
            m->Initialize();
            m->GetDot3Texture();
            for (float cosine : {0.0f, 0.5f, 1.0f}) {
                m->EvalAColor(cosine);
                m->EvalAColor2(cosine);
                m->EvalMColor(cosine);
                m->EvalMColor2(cosine);
            }
        }
        if (auto* n = CTvx_Node::AsNode(c); n && c->GetParent() && c->GetParent()->GetChild() == c) {
            n->TransformRecurse(CTvx_Matrix());
            n->HitTestRecurse(CTvx_Matrix(), 0.0f, 0.0f, 0.0f);
            CTvx_BoundBox box;
            n->GetBoundBoxRec(box, CTvx_Matrix());
            n->FindRecurse("A");
        }
        exercise(c->GetChild());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static std::once_flag tables;
    std::call_once(tables, [] { CTvx_Tarvex::GenerateTables(); });

    const uint8_t mode = data[0];
    const uint32_t version = (mode / 7) % 2 ? tvx::records::kVersion0100 : tvx::records::kVersion0300;
    CTvx_ContainerBase root;
    CTvx_Container* object = make(mode % 7);
    root.AddChild(object);

    if (tvxfuzz::load_framed(object, data + 1, size - 1, version)) {
        object->MessageHandler(tvx::kMsgLoaded, 0, nullptr, object);
        object->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    }
    root.BroadcastMessage(tvx::kMsgInitialise, 0, nullptr);
    exercise(root.GetChild());
    // Flattening relinks nodes while their chain is walked.
    CTvx_Container* top = root.GetChild();
    CTvx_Node* chain = CTvx_Node::AsNode(top);
    if (!chain && top) chain = CTvx_Node::AsNode(top->GetChild());
    if (chain) chain->FlattenHierarchy();
    return 0;
}
