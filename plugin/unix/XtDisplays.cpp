// The process's X toolkit asked for its displays. Every toolkit call that takes a display looks up
// the toolkit's record of it and, for a display it was never initialised on, prints "Couldn't find
// per display information" and ends the process; a browser that hands over a window of another
// display (an XEmbed socket of a toolkit of its own) must not be ended by it. The toolkit lists the
// displays of an application context without that lookup, and the contexts of the process hang off
// its process record, which the toolkit has exported and laid out the same way since its first
// release with application contexts: the record starts with the default context and the list of
// every context, and each context starts with the link to the next.
#include "plugin/unix/XtDisplays.h"

#include <X11/Intrinsic.h>

extern "C" void* _XtGetProcessContext(void);

namespace {

struct ProcessContextHead {
    XtAppContext default_context;
    XtAppContext contexts;
};

struct AppContextHead {
    XtAppContext next;
};

bool context_holds(XtAppContext context, Display* display) {
    Display** displays = nullptr;
    Cardinal count = 0;
    XtGetDisplays(context, &displays, &count);
    bool found = false;
    for (Cardinal i = 0; i < count && !found; ++i) found = displays[i] == display;
    XtFree(reinterpret_cast<char*>(displays));
    return found;
}

}  // namespace

namespace tvx::plugin {

bool XtKnowsDisplay(_XDisplay* display) {
    if (!display) return false;
    const auto* process = static_cast<const ProcessContextHead*>(_XtGetProcessContext());
    if (!process) return false;
    for (XtAppContext c = process->contexts; c; c = reinterpret_cast<const AppContextHead*>(c)->next)
        if (context_holds(c, display)) return true;
    return false;
}

}  // namespace tvx::plugin
