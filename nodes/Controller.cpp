// The controller side of a motion channel: the head of the links that entries bind to it.
#include "nodes/Controller.h"

tvx::WeakLinkBase** weak_link_head(SWcontroller* controller) { return &controller->links_; }

SWcontroller::~SWcontroller() { tvx::WeakLinkBase::ClearAll(links_); }
