// The world's construction and destruction: the parts it owns and the order they go in.
#include "world/World.h"

#include "interact/Action.h"
#include "media/Sound.h"
#include "world/Node.h"

SWworld::SWworld()
    : actions_(std::make_unique<SWactions>()),
      root_(std::make_unique<SWrootnode>(this)),
      sounds_(std::make_unique<CTvx_Sounds>(this)) {
    InitGroundActions();
}

// Events go first: their action nodes point into the catalogue and at expression entries.
SWworld::~SWworld() { destroyevents(); }
