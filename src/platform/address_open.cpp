#include "platform/address_open.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cstring>
#include <vector>

extern char** environ;

namespace {

// The desktop's opener, found on PATH.
constexpr const char* kOpener = "xdg-open";

// Openers started and not yet waited for.  The opener usually hands the
// address to a running browser and ends at once; waiting for it here could
// block the game as long as a browser it started itself stays open.
std::vector<pid_t>& Started() {
    static std::vector<pid_t> started;
    return started;
}

void ReapFinished() {
    std::vector<pid_t>& started = Started();
    for (size_t i = 0; i < started.size();) {
        int status = 0;
        pid_t done = waitpid(started[i], &status, WNOHANG);
        if (done == started[i] || done < 0) {
            started[i] = started.back();
            started.pop_back();
        } else {
            ++i;
        }
    }
}

}  // namespace

bool Platform_OpenAddress(const char* address) {
    ReapFinished();
    if (address == nullptr || address[0] == '\0') return false;
    // posix_spawnp takes non-const strings; these two are never written.
    char* argv[] = {const_cast<char*>(kOpener), const_cast<char*>(address), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, kOpener, nullptr, nullptr, argv, environ) != 0) return false;
    Started().push_back(pid);
    return true;
}
