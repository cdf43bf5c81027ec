// The temporary world a downloaded sub-world file is loaded into before its merge: it tells its
// host nothing and writes no resource files of its own.
#pragma once

#include "world/core/World.h"

class CTvx_SubworldExtendedWorld : public SWworld {
public:
    CTvx_SubworldExtendedWorld() { settemporary(); }
    ~CTvx_SubworldExtendedWorld() override = default;

    // Loading it signals nothing to the host.
    void StreamComplete() override {}
};
