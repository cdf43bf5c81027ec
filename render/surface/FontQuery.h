// The one call through which drawing contexts ask the X server for a font by name, replaceable
// by tests to see the names asked and to make fonts missing or broken.
#pragma once

#include <X11/Xlib.h>

namespace tvx::render {

// Answers the font with that name on the display, or none; the caller frees it with XFreeFont.
using FontQuery = XFontStruct* (*)(Display* display, const char* name);

// Puts in the query every context uses from then on and answers the previous one; none restores
// the default, which asks the server under an error trap. For tests only.
FontQuery SetFontQuery(FontQuery query);

}  // namespace tvx::render
