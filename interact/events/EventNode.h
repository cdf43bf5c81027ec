// A node of the scene graph as the events and their host see it: the node a click hit, the node
// an event names, the top of the tree. The events compare and hand on such nodes and never open
// them. It is the base of the scene-graph node, and only of it, so the node's own tier takes the
// node back from it without a lookup or a virtual call (tvx::nodes::node_of).
#pragma once

namespace tvx::interact {

class EventNode {
protected:
    EventNode() = default;
    ~EventNode() = default;
};

}  // namespace tvx::interact
