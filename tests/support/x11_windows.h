#pragma once
// Finding the runtime's windows on the X server, for the tests that run
// under xvfb-run.  Include it last: Xlib's macros (None, Status, ...) clash
// with names in other headers.
#include <X11/Xlib.h>

#include <cstring>

namespace qmtest {

// The first window at or below `window` whose title is `name`; 0 for none.
inline Window FindNamedWindow(Display* display, Window window, const char* name) {
    char* title = nullptr;
    if (XFetchName(display, window, &title) != 0 && title != nullptr) {
        bool match = std::strcmp(title, name) == 0;
        XFree(title);
        if (match) return window;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) found = FindNamedWindow(display, children[i], name);
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace qmtest
