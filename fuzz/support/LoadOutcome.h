// The outcome of a world load as a fuzz target's TvxFuzzOutcome tells it to the replay main: the
// root's status and, for a failed load, the reason the loader names, so that a reproducer says
// which record and byte it broke.
#pragma once

#include "fileformat/records/ContainerBase.h"
#include "fileformat/records/LoadFault.h"

#include <cstdio>

namespace tvxfuzz {

inline char g_load_outcome[320] = "no load";

inline void keep_load_outcome(const CTvx_ContainerBase& root) {
    char reason[256] = "";
    if (!root.GetFault()) {
        std::snprintf(g_load_outcome, sizeof g_load_outcome, "status %d", int(root.GetStatus()));
        return;
    }
    tvx::describe(root.GetFault(), reason, sizeof reason);
    std::snprintf(g_load_outcome, sizeof g_load_outcome, "status %d: %s", int(root.GetStatus()), reason);
}

}  // namespace tvxfuzz
