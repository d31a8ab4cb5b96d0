/*
 * Reads the kernel version from uname and the network state from the interface list.
 * OS_ParseVersion reads two dot-separated decimal numbers from the start of a text and packs them
 * as major * 65536 + minor; OS_GetVersion feeds it the uname release.
 */
#include "platform/os_info.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <cctype>
#include <cstring>

namespace {

// Reads a run of decimal digits; false when there is none or it overflows.
bool ReadNumber(const char** text, int32_t* value) {
    const char* p = *text;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    int64_t number = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        number = number * 10 + (*p - '0');
        // Each part is capped at 32767, so 32767 * 65536 + 32767 still fits in int32_t.
        if (number > 32767) return false;
        ++p;
    }
    *value = static_cast<int32_t>(number);
    *text = p;
    return true;
}

}  // namespace

int32_t OS_ParseVersion(const char* release) {
    if (release == nullptr) return -1;
    int32_t major = 0, minor = 0;
    // Text after the minor number is ignored: "6.1.0-13" gives 6 * 65536 + 1 = 393217, while "6"
    // or "6." gives -1.
    if (!ReadNumber(&release, &major) || *release++ != '.' || !ReadNumber(&release, &minor)) return -1;
    return major * 65536 + minor;
}

int32_t OS_GetVersion() {
    struct utsname names;
    if (uname(&names) != 0) return -1;
    return OS_ParseVersion(names.release);
}

bool OS_IsNetworkConnected() {
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    // Stops at the first qualifying entry; entries with no address are skipped.
    for (struct ifaddrs* entry = list; entry != nullptr && !connected; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr) continue;
        int family = entry->ifa_addr->sa_family;
        unsigned flags = entry->ifa_flags;
        connected = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) != 0 &&
                    (flags & IFF_RUNNING) != 0 && (flags & IFF_LOOPBACK) == 0;
    }
    // Runs on every path once getifaddrs has succeeded.
    freeifaddrs(list);
    return connected;
}
