// Test-only set-up for twin-bound nodes: a world root with materials, a recording twin host
// linked to it (so every movable node attached gets a twin), and loading a record payload into
// a node as the loader hands it over (load_record, support/scene/MeshFixture.h).
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/scene/MeshFixture.h"
#include "support/scene/RecordingTwinHost.h"

#include <span>
#include <string_view>

class CTvx_Container;

namespace tvxtest {

struct TwinWorld {
    // Declared first: the host outlives the tree, as the world outlives its scene.
    RecordingTwinHost host;
    MeshWorld world;

    TwinWorld();
    // A node of T attached under the root's node group, or under `parent` when given.
    template <class T>
    T* add(CTvx_Container* parent = nullptr) {
        auto* n = new T;
        attach(n, parent);
        return n;
    }
    void attach(CTvx_Container* node, CTvx_Container* parent);
};

// The twin a node got, as the recording host's twin (null when it has none).
TestTwin* twin_of(CTvx_Container* node);

}  // namespace tvxtest
