// The loader's factory for the vertex expression block, registered once at start-up.
#include "anim/blocks/VertExpBlock.h"

TVX_CONTAINER_FACTORY(CTvx_VertExpBlock, "VEBK");
