// The handles by which Java code names the viewer's objects: one checked table for the process,
// so that a number handed back from Java is never taken for an address.
#pragma once

#include "fileformat/HandleTable.h"

#include <cstdint>

class CJavaEngine;

// Kinds of handle.
enum JavaHandleKind : uint16_t {
    kJavaHandleEngine = 1,
};

tvx::HandleTable& JavaHandles();

// The engine a handle names, or null for any other value.
CJavaEngine* FindJavaEngine(uint32_t handle);
