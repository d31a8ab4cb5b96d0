/*
 * Builds the dump path from the folder and kCrashDumpName, then hands it to the platform crash
 * handler; a path that fails to fit installs nothing.
 */
#include "world/crash_dump.h"

#include <cstdio>

#include "platform/crash_handler.h"

bool UnhandledExceptionFilter_Install(const char* folder) {
    char path[kCrashPathSize];
    int length = snprintf(path, sizeof path, "%s%s", folder != nullptr ? folder : "", kCrashDumpName);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path) return false;
    return CrashHandler_Install(path);
}

void UnhandledExceptionFilter_Uninstall() { CrashHandler_Uninstall(); }
