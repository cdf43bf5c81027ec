// Test-only hostile worlds of the running world's events and sub-worlds: small files whose
// events make the world merge copies of itself or look events up by the thousand every frame.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/scene/HostileWorlds.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tvxtest {

// A world that defines the sub-world "Self" at `url` (its own file, written beside it) and loads
// it `loads` times from an event of the kind (0: world start, 2: every world step); every copy
// merged brings the same event along.
Bytes self_loading_world(std::string_view url, int loads, int32_t event_kind);

// A world of `events` manual events "E0", "E1", ... and one world-step event whose `triggers`
// "Trigger event" actions name them in turn, every frame.
Bytes trigger_lookup_world(int events, int triggers);

// The worlds of the table's event and sub-world rows, each named as the file the sub-world
// definitions expect beside it.
std::vector<HostileFixture> hostile_event_fixtures();

}  // namespace tvxtest
