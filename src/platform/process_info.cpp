#include "platform/process_info.h"

#include <unistd.h>

bool Process_GetExecutablePath(char* out, size_t size) {
    if (size == 0) return false;
    ssize_t length = readlink("/proc/self/exe", out, size - 1);
    if (length <= 0 || static_cast<size_t>(length) >= size - 1) {
        out[0] = '\0';
        return false;
    }
    out[length] = '\0';
    return true;
}
