// Test-only set-up for twin-bound nodes.
#include "support/scene/TwinFixture.h"

#include "scene/nodes/Movable.h"

namespace tvxtest {

// Links the recording host to the root on construction, before nodes are attached, then places
// nodes and finds their twins.
TwinWorld::TwinWorld() {
    host.object = &world.root;
    host.link(&world.root);
}

void TwinWorld::attach(CTvx_Container* node, CTvx_Container* parent) {
    if (parent)
        parent->AddChild(node);
    else
        world.root.AddNode(static_cast<CTvx_Node*>(node));
}

TestTwin* twin_of(CTvx_Container* node) {
    // A null or non-movable node answers null.
    auto* m = dynamic_cast<CTvx_Movable*>(node);
    return m ? static_cast<TestTwin*>(m->GetTwin()) : nullptr;
}

}  // namespace tvxtest
