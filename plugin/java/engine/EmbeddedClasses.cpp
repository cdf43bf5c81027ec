// The embedded Java API classes. A build with the Java tools generates the table from the
// compiled API (plugin/java/EmbedClasses.cmake); a build without them carries none.
#include "plugin/java/engine/EmbeddedClasses.h"

#ifndef TVX_EMBEDDED_JAVA_CLASSES
std::span<const EmbeddedJavaClass> embedded_java_classes() { return {}; }
#endif
