// The motion link: hands the world to the interactivity block (and to the motion and vertex
// expression blocks) as each joins the world's container tree.
#pragma once

#include "fileformat/records/Container.h"

#include <cstdint>

class SWworld;

class CTvx_TarvMotionLink : public CTvx_Container {
public:
    explicit CTvx_TarvMotionLink(SWworld* world);
    ~CTvx_TarvMotionLink() override;

    // Makes the subscriptions the link reacts to; the link must be in the world's tree.
    void SubscribeAll();
    // Always answers 0.
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;

    SWworld* GetWorld() const { return world_; }

private:
    SWworld* world_;
};
