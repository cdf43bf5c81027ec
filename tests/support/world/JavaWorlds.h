// Test-only worlds for the Java bridge: the small scene whose world names a start class among its
// classes with an empty image (the class itself comes from the page's code base), and the small
// scene with a Java callback on the world's start.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/interact/InteractivityRecords.h"

#include <span>
#include <string_view>

namespace tvxtest {

Bytes java_start_world(std::string_view startclass);

// The small scene whose world carries the classes given, the start class among them by name.
Bytes java_carrying_world(std::string_view startclass, std::span<const JavaClassEntry> classes);

// The small scene with two events and no start class:
// - "Begin", a world-start event whose one action is the Java callback of `method` of
//   `java_class`;
// - "Reply", a manual event that starts active and resets itself, whose one action is "Load url"
//   of `reply_url` with the target `reply_target`.
Bytes java_callback_world(std::string_view java_class, std::string_view method, std::string_view reply_url,
                          std::string_view reply_target);

}  // namespace tvxtest
