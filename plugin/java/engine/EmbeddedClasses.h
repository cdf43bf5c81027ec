// The table of the Java API classes the viewer carries inside itself, which every new world
// registers before its own.
#pragma once

#include <cstdint>
#include <span>

struct EmbeddedJavaClass {
    const char* name;  // with '/' separators
    const char* path;  // the file name the browser's class loader asks for
    const uint8_t* image;
    uint32_t size;
};

// The table in registration order; it lives as long as the program.
std::span<const EmbeddedJavaClass> embedded_java_classes();
