/*
 * Starts other programs through posix_spawn from an argument vector, turns Windows-style command
 * lines into such vectors, and watches or forgets the children it started. Launcher_Spawn and
 * Launcher_Release share the list of released children, and each of them first reaps any that have
 * ended, so an unwatched child is collected on the next spawn or release. Launcher_Poll reaps the
 * one child it is asked about.
 */
#include "platform/program_launcher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// Every child gets the game's whole environment unchanged.
extern char** environ;

namespace {

// Children started without waiting that have not been reaped yet.
std::vector<int> g_released;

// Drops each released pid whose child has ended, reaping it without blocking; a pid that is no
// longer our child (ECHILD) is dropped too, so it cannot stay on the list for ever.
void ReapReleased() {
    g_released.erase(std::remove_if(g_released.begin(), g_released.end(),
                                    [](int pid) {
                                        int status = 0;
                                        pid_t done = waitpid(pid, &status, WNOHANG);
                                        return done == pid || (done < 0 && errno == ECHILD);
                                    }),
                     g_released.end());
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> Launcher_SplitArguments(const char* line) {
    std::vector<std::string> arguments;
    if (line == nullptr) return arguments;
    const char* p = line;
    for (;;) {
        while (IsBlank(*p)) ++p;
        if (*p == '\0') break;
        std::string argument;
        bool quoted = false;
        while (*p != '\0' && (quoted || !IsBlank(*p))) {
            if (*p == '\\') {
                size_t backslashes = 0;
                while (*p == '\\') {
                    ++backslashes;
                    ++p;
                }
                // Three backslashes before a quote give one backslash and a literal quote (a\\\"b
                // becomes a\"b); two give one backslash and leave the quote to open or close
                // quoting below.
                if (*p == '"') {
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) {
                        argument += '"';
                        ++p;
                    }
                } else {
                    argument.append(backslashes, '\\');
                }
            } else if (*p == '"') {
                // Inside quotes "say ""hi""" gives say "hi".
                if (quoted && p[1] == '"') {
                    argument += '"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                argument += *p++;
            }
        }
        // A bare "" still yields one empty argument, and a quote left open runs to the end of the
        // line.
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

int Launcher_Spawn(const std::vector<std::string>& argv, const char* folder) {
    ReapReleased();
    if (argv.empty() || argv[0].empty()) return -1;
    std::vector<char*> pointers;
    // The pointers stay valid because argv outlives the posix_spawnp call.
    for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The game's own files, sockets and pipes stay its own.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (folder != nullptr && folder[0] != '\0') posix_spawn_file_actions_addchdir_np(&actions, folder);
    // The program starts with every signal unblocked and at its default,
    // whatever the game's process ignores or blocks.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // posix_spawnp searches PATH only for a name without a slash.
    int error = posix_spawnp(&pid, pointers[0], &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number instead of setting errno, and pid is filled only on
    // success.
    return error == 0 ? static_cast<int>(pid) : -1;
}

bool Launcher_Poll(int pid, int* exitCode) {
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    // Zero means the child still runs.
    if (done == 0) return false;
    if (done < 0) {
        *exitCode = -1;  // not our child (any more): nothing to wait for
        return true;
    }
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    return true;
}

void Launcher_Release(int pid) {
    // A pid of zero or below is not kept; reaping at once collects a child that has already ended.
    if (pid > 0) g_released.push_back(pid);
    ReapReleased();
}

bool Launcher_IsExecutableFile(const char* path) {
    struct stat info;
    // stat follows links, so a link to an executable regular file also counts.
    return path != nullptr && stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}
