// The embedded Java API classes: none until the Java bridge generates its table.
#include "plugin/EmbeddedClasses.h"

std::span<const EmbeddedJavaClass> embedded_java_classes() { return {}; }
