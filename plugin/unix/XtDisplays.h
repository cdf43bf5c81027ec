// Whether the X toolkit of the process knows a display: asked without any toolkit call that ends
// the process for a display it does not know.
#pragma once

struct _XDisplay;

namespace tvx::plugin {

// True when an application context of the process's X toolkit holds the display (the toolkit
// was initialised on it); false for any other display, and for none.
bool XtKnowsDisplay(_XDisplay* display);

}  // namespace tvx::plugin
