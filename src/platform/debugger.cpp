/*
 * Detects a tracer by reading the TracerPid line of /proc/self/status, and raises SIGTRAP only
 * when that number is not zero.
 */
#include "platform/debugger.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool Platform_DebuggerAttached() {
    FILE* status = fopen("/proc/self/status", "r");
    if (status == nullptr) return false;
    char line[256];
    bool attached = false;
    while (fgets(line, sizeof line, status) != nullptr) {
        if (strncmp(line, "TracerPid:", 10) == 0) {
            // strtol skips the whitespace after the colon; an unreadable file counts as no
            // debugger.
            attached = strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    }
    fclose(status);
    return attached;
}

bool Platform_DebugBreak() {
    if (!Platform_DebuggerAttached()) return false;
    raise(SIGTRAP);
    return true;
}
