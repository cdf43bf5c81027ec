// Planted into a fileformat library by the layer check's test, never into the engine: a call, a
// virtual table and a typeinfo of the scene, a tier below fileformat, which the link must refuse.
#include "scene/nodes/Lines.h"

CTvx_Node* tvx_layers_planted_reach(CTvx_Node* node) {
    CTvx_Lines* lines = new CTvx_Lines();
    lines->AddLine(nullptr);
    if (dynamic_cast<CTvx_Lines*>(node)) return node;
    return lines;
}
