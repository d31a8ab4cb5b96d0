#include "platform/process_info.h"

#include <malloc.h>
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

namespace {

// Blocks below this come from the heap (and are reused); glibc's own
// threshold would rise to a freed block's size, but then the heap's top is
// trimmed as soon as twice that lies free.
constexpr int kMapThresholdBytes = 32 << 20;
// Free memory at the heap's top is given back only beyond this.
constexpr int kTrimThresholdBytes = 256 << 20;

}  // namespace

void Process_KeepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, kMapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
}
