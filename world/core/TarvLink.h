// The container link: the bridge through which the engine's loaded nodes meet the world's
// scene graph. It gives each twin-bound engine node its twin and world as the node joins the
// tree, records the animation header, and registers loaded meshes and their materials.
#pragma once

#include "fileformat/records/Container.h"

#include <cstdint>

class SWworld;

class CTvx_TarvLink : public CTvx_Container {
public:
    explicit CTvx_TarvLink(SWworld* world);
    ~CTvx_TarvLink() override;

    // Makes the subscriptions the link reacts to; the link must be in the world's tree.
    void SubscribeAll();
    // Always answers 0.
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;

    SWworld* GetWorld() const { return world_; }

private:
    void attached(CTvx_Container* sender);
    void loaded(CTvx_Container* sender);
    void texture_changed(CTvx_Container* sender);

    SWworld* world_;
};
