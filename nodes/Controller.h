// What a movable node's controller entries point at: a motion channel that drives the node, as the
// node sees it. The channel's class derives from it, so the node holds and dooms its channels
// without knowing the animation layer.
#pragma once

#include "fileformat/WeakLink.h"

class SWcontroller;

// The head of a controller's links (defined with the controller).
tvx::WeakLinkBase** weak_link_head(SWcontroller* controller);

class SWcontroller {
public:
    SWcontroller(const SWcontroller&) = delete;
    SWcontroller& operator=(const SWcontroller&) = delete;

    // Marks the channel to leave the running list: what the node's death does to its channels.
    virtual void Doom() = 0;

protected:
    SWcontroller() = default;
    // Clears the links still bound, when the derived class has not already.
    virtual ~SWcontroller();
    // For the derived destructor: the entries holding the channel let go of it.
    void clearcontrollerlinks() { tvx::WeakLinkBase::ClearAll(links_); }

private:
    friend tvx::WeakLinkBase** weak_link_head(SWcontroller* controller);

    // Controller entries and other links bound to this channel.
    tvx::WeakLinkBase* links_ = nullptr;
};
