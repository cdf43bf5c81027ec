// Test-only worlds for the Java bridge: the small scene whose world names a start class among its
// classes with an empty image (the class itself comes from the page's code base).
#pragma once

#include "support/ByteWriter.h"

#include <string_view>

namespace tvxtest {

Bytes java_start_world(std::string_view startclass);

}  // namespace tvxtest
