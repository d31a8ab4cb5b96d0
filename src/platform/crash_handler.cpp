/*
 * Installs one handler for five fatal signals that writes a plain-text crash report with raw write
 * calls into a temporary file in the dump folder, then renames it over the dump name.
 * CrashHandler_Install fills the globals before the handler can run: the folder descriptor, both
 * names, the main thread id and the alternate stack. The handler only reads them. OnFatalSignal
 * prints a banner to standard error and calls WriteReportFile, which drives WriteReport and the
 * Put helpers. It then exits with kCrashExitBase plus the signal. CrashHandler_Uninstall puts back
 * the actions saved in g_previous.
 */
#include "platform/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/replace_file.h"

namespace {

// The same order indexes g_previous, so entry i of both arrays belongs to one signal.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 64;
// The handler runs on this stack, so it must hold the report's locals, the 4096-byte map buffer
// and 64 frame pointers among them.
constexpr size_t kAltStackSize = 64 * 1024;
constexpr int kRuleLength = 45;

// The report's folder, opened at installation (the report is written into
// that folder and nowhere else), its file name and the temporary file's.
int g_dumpFolder = -1;
char g_dumpName[kCrashPathSize];
char g_temporaryName[kCrashPathSize];
// Kernel thread id of the thread that first installed, compared with the faulting thread's id in
// the report.
pid_t g_mainThread = 0;
// Once set, later Install calls only replace the folder and names.
bool g_installed = false;
alignas(16) unsigned char g_altStack[kAltStackSize];
#if defined(__SANITIZE_ADDRESS__)
#define QM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_SANITIZED 1
#endif
#endif
#ifndef QM_SANITIZED
#define QM_SANITIZED 0
#endif

struct sigaction g_previous[sizeof kFatalSignals / sizeof kFatalSignals[0]];

// ---- Async-signal-safe output ----------------------------------------------------

void PutText(int fd, const char* text) {
    size_t length = strlen(text);
    // Short writes are continued; an error or a zero-byte write drops the rest of the text without
    // retrying.
    while (length > 0) {
        ssize_t written = write(fd, text, length);
        if (written <= 0) return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void PutNumber(int fd, uint64_t value, unsigned base) {
    // Digits are built backwards from the end of the buffer; a 64-bit value needs at most 20
    // decimal or 16 hex digits, so for the bases used here the i > 0 guard never cuts a number:
    // 255 in base 16 gives "ff".
    char digits[24];
    int i = sizeof digits - 1;
    digits[i] = '\0';
    do {
        digits[--i] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0 && i > 0);
    PutText(fd, digits + i);
}

void PutHex(int fd, uint64_t value) {
    PutText(fd, "0x");
    PutNumber(fd, value, 16);
}

void PutRule(int fd) {
    // 45 dashes, then a newline and the terminator.
    char rule[kRuleLength + 2];
    memset(rule, '-', kRuleLength);
    rule[kRuleLength] = '\n';
    rule[kRuleLength + 1] = '\0';
    PutText(fd, rule);
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV (invalid memory access)";
        case SIGBUS: return "SIGBUS (bus error)";
        case SIGFPE: return "SIGFPE (arithmetic error)";
        case SIGILL: return "SIGILL (illegal instruction)";
        case SIGABRT: return "SIGABRT (abort)";
        default: return "unknown signal";
    }
}

// Only x86-64 builds print registers; on other targets nothing is written.
void WriteRegisters(int fd, const void* context) {
#if defined(__x86_64__)
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    PutText(fd, "Instruction pointer: ");
    PutHex(fd, static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]));
    PutText(fd, "\nStack pointer: ");
    PutHex(fd, static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RSP]));
    PutText(fd, "\n");
#else
    (void)fd;
    (void)context;
#endif
}

void WriteMemoryMap(int fd) {
    int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return;
    char buffer[4096];
    ssize_t got;
    // /proc/self/maps is copied through a stack buffer with plain read and write; a short write
    // ends the copy.
    while ((got = read(maps, buffer, sizeof buffer)) > 0) {
        if (write(fd, buffer, static_cast<size_t>(got)) != got) break;
    }
    close(maps);
}

void WriteReport(int fd, int signal, const siginfo_t* info, const void* context) {
    // The kernel thread id, the same kind as g_mainThread, so the two compare directly.
    pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
    PutText(fd, "Crash report\nSignal: ");
    PutNumber(fd, static_cast<uint64_t>(signal), 10);
    PutText(fd, " ");
    PutText(fd, SignalName(signal));
    PutText(fd, "\nSignal code: ");
    // si_code passes through uint32_t so a negative code prints as its 32-bit unsigned value: -1
    // prints 4294967295.
    PutNumber(fd, static_cast<uint64_t>(static_cast<uint32_t>(info != nullptr ? info->si_code : 0)), 10);
    PutText(fd, "\nFault address: ");
    PutHex(fd, reinterpret_cast<uint64_t>(info != nullptr ? info->si_addr : nullptr));
    PutText(fd, "\nThread: ");
    PutNumber(fd, static_cast<uint64_t>(thread), 10);
    PutText(fd, thread == g_mainThread ? " (main thread)\n" : " (not the main thread)\n");
    if (context != nullptr) WriteRegisters(fd, context);
    PutText(fd, "\nBacktrace:\n");
    void* frames[kMaxFrames];
    // backtrace was already called once at installation, so its unwinder is loaded before any
    // fault.
    int count = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, count, fd);
    PutText(fd, "\nMemory map:\n");
    WriteMemoryMap(fd);
}

// The report goes to a new temporary file in the report's folder (never
// through a link planted there: O_EXCL and O_NOFOLLOW) and is then renamed
// over the report, which replaces a link rather than writing through it.
// A crash while writing leaves the old report whole.
bool WriteReportFile(int signal, const siginfo_t* info, const void* context) {
    unlinkat(g_dumpFolder, g_temporaryName, 0);  // a crash of a crash's report
    int fd = openat(g_dumpFolder, g_temporaryName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    WriteReport(fd, signal, info, context);
    // A failed close counts as a failed write, so the temporary file is removed rather than
    // renamed over the old report.
    bool written = close(fd) == 0;
    if (written && renameat(g_dumpFolder, g_temporaryName, g_dumpFolder, g_dumpName) == 0) return true;
    // errno is kept across the cleanup unlink so the handler prints the error from the failed
    // open, close or rename.
    int error = errno;
    unlinkat(g_dumpFolder, g_temporaryName, 0);
    errno = error;
    return false;
}

// SA_RESETHAND has restored the default action before this runs, so a second fault inside the
// handler ends the process the default way.
void OnFatalSignal(int signal, siginfo_t* info, void* context) {
    PutRule(STDERR_FILENO);
    PutText(STDERR_FILENO, "!!!Unhandled Exception!!! - creating minidump\n");
    PutRule(STDERR_FILENO);
    if (!WriteReportFile(signal, info, context)) {
        PutText(STDERR_FILENO, "CreateFile failed. Error: ");
        PutNumber(STDERR_FILENO, static_cast<uint64_t>(errno), 10);
        PutText(STDERR_FILENO, " \n");
    } else {
        PutText(STDERR_FILENO, "Minidump created.\n");
    }
#if QM_SANITIZED
    // A real fault in a sanitizer build goes on to the sanitizer's own
    // handler (restored here; the faulting instruction runs again), whose
    // report names the bad access.  A raised signal ends here as always.
    if (info != nullptr && info->si_code > 0) {
        for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
            if (kFatalSignals[i] == signal) sigaction(signal, &g_previous[i], nullptr);
        }
        return;
    }
#endif
    // _exit runs no atexit handlers and flushes no streams; SIGSEGV (11) exits with 139.
    _exit(kCrashExitBase + signal);
}

}  // namespace

bool CrashHandler_Install(const char* dumpPath) {
    // The path and its terminator must fit the fixed name buffers.
    if (dumpPath == nullptr || strlen(dumpPath) >= kCrashPathSize) return false;
    std::string path = dumpPath;
    size_t slash = path.find_last_of('/');
    // The folder keeps its trailing slash and a bare name uses the current directory:
    // "logs/crash.txt" gives folder "logs/" and name "crash.txt".
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = Platform_ReplaceFileTemporaryName(name.c_str(), static_cast<long>(getpid()), "report");
    // A path ending in '/' leaves an empty name and is refused before any folder is opened.
    if (name.empty() || temporary.size() >= kCrashPathSize) return false;
    // An O_PATH descriptor is enough for the openat, unlinkat and renameat calls made relative to
    // it.
    int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // The old folder is closed only once the new one is in place.
    int previous = g_dumpFolder;
    strcpy(g_temporaryName, temporary.c_str());
    strcpy(g_dumpName, name.c_str());
    g_dumpFolder = fd;
    if (previous >= 0) close(previous);
    // A repeated call stops here: the actions, the alternate stack and g_previous stay as first
    // installed.
    if (g_installed) return true;
    g_mainThread = static_cast<pid_t>(syscall(SYS_gettid));
    // backtrace() loads its unwinder on first use; do that now, outside any handler.
    void* warm[1];
    backtrace(warm, 1);
    stack_t stack = {};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    // The alternate stack is set for the calling thread only.
    if (sigaltstack(&stack, nullptr) != 0) return false;
    struct sigaction action = {};
    action.sa_sigaction = OnFatalSignal;
    // Each handler fires once, and with an empty sa_mask the other fatal signals are not blocked
    // while it runs.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
        // Each old action goes into its matching slot, for Uninstall and for the sanitizer path in
        // the handler.
        sigaction(kFatalSignals[i], &action, &g_previous[i]);
    }
    g_installed = true;
    return true;
}

void CrashHandler_Uninstall() {
    if (!g_installed) return;
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
        // Only the actions are put back; the folder descriptor and names stay as they are.
        sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    }
    g_installed = false;
}
