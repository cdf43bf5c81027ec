// The click queue: clicks are handed out once each, in arrival order.
#include "world/input/ClickQueue.h"

void TCheckHitList::push(int16_t x, int16_t y, int32_t button) { add(new TCheckHit(x, y, button)); }

TCheckHit* TCheckHitList::getnext() {
    for (TCheckHit* c = getfirst(); c; c = c->getnext()) {
        if (c->taken) continue;
        c->taken = true;
        return new TCheckHit(c->x, c->y, c->button);
    }
    return nullptr;
}

void TCheckHitList::removetaken() {
    for (TCheckHit* c = getfirst(); c;) {
        TCheckHit* following = c->getnext();
        if (c->taken) remove(c);
        c = following;
    }
}
