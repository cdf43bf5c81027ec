// A weak reference to a movable scene-graph node: the node clears it when it is destroyed.
#pragma once

#include "fileformat/WeakLink.h"

class SWmovable;

// The head of a node's links (defined with the node).
tvx::WeakLinkBase** weak_link_head(SWmovable* node);

namespace tvx::nodes {

// Motion channels, windows and the controllers of later kinds point at nodes that actions, Java
// code and sub-world unloading may destroy while the pointer is held. Each such pointer is a
// MovableLink, which the node's destructor sets to null, so the holder sees no node.
using MovableLink = tvx::WeakLink<SWmovable>;

}  // namespace tvx::nodes
