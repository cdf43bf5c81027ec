// The receiver of one hit test: turns the scene hit records the engine object reports into the
// scene-graph node under the point, hotspots before the meshes that carry their texture.
#pragma once

#include "fileformat/records/Container.h"

#include <cstdint>

class SWnode;
class SWworld;

class CTvx_HitHandler : public CTvx_Container {
public:
    explicit CTvx_HitHandler(SWworld* world) : world_(world) {}

    // Takes message 1010 with parameter 0 and a scene record that names an engine node: the
    // node found becomes the hotspot on the hit texture under the hit point, else the movable
    // node bound to the engine node (none when there is none), and the answer is 1. Overlay
    // records (parameter 1) and anything else answer 0 and change nothing, so the hit test goes
    // on behind an overlay.
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;

    // None until a record was taken; each taken record replaces the node before.
    SWnode* getnode() const { return node_; }

private:
    SWworld* world_;
    SWnode* node_ = nullptr;
};
