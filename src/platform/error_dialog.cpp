#include "platform/error_dialog.h"

#include <cstdio>

int ErrorDialog_Run(const char* text, bool allow_ignore) {
    fprintf(stderr, "%s\n", text != nullptr ? text : "");
    fflush(stderr);
    return allow_ignore ? kErrorDialogIgnore : kErrorDialogAbort;
}
