#include "services/extension_programs.h"

#include <unistd.h>

#include <cctype>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/file_system.h"
#include "platform/program_launcher.h"
#include "world/startup.h"

namespace {

// The rounds of a wait: poll the child, pump the window's messages, sleep.
constexpr useconds_t kWaitRoundMicroseconds = 50000;
constexpr char kOpener[] = "xdg-open";

int g_lastExitCode = -1;

// "scheme:..." with a scheme of two or more letters (one letter is a drive).
bool IsAddress(const char* text) {
    size_t i = 0;
    while (text[i] != '\0' && (isalnum(static_cast<unsigned char>(text[i])) || strchr("+-.", text[i]) != nullptr)) ++i;
    return i >= 2 && text[i] == ':' && isalpha(static_cast<unsigned char>(text[0]));
}

std::vector<std::string> ProgramArguments(const char* program, const char* parameters) {
    // A program that names a file is taken whole (its path may hold blanks);
    // otherwise the program text is split with its parameters, as the
    // command line "program parameters" would be.
    if (FileExists(program)) {
        std::vector<std::string> argv{program};
        for (std::string& argument : Launcher_SplitArguments(parameters)) argv.push_back(std::move(argument));
        return argv;
    }
    std::string line = std::string(program) + " " + (parameters != nullptr ? parameters : "");
    return Launcher_SplitArguments(line.c_str());
}

}  // namespace

bool Execute_Shell(const char* file, const char* parameters, const char* folder) {
    if (file == nullptr || file[0] == '\0') return false;
    int pid;
    if (Launcher_IsExecutableFile(file)) {
        pid = Launcher_Spawn(ProgramArguments(file, parameters), folder);
    } else {
        if (!IsAddress(file) && !FileExists(file) && !DirectoryExists(file)) return false;
        // A relative name that begins with "-" must not read as an option.
        std::string target = file[0] == '-' ? std::string("./") + file : std::string(file);
        pid = Launcher_Spawn({kOpener, target}, folder);
    }
    if (pid < 0) return false;
    Launcher_Release(pid);
    return true;
}

bool Execute_Program(const char* program, const char* parameters, const char* folder, bool wait) {
    if (program == nullptr) return false;
    int pid = Launcher_Spawn(ProgramArguments(program, parameters), folder);
    if (pid < 0) return false;
    if (!wait) {
        Launcher_Release(pid);
        return true;
    }
    // Wait on the process itself: its exit status may be any value.
    int exitCode = -1;
    while (!Launcher_Poll(pid, &exitCode)) {
        ProcessMessages();
        usleep(kWaitRoundMicroseconds);
    }
    g_lastExitCode = exitCode;
    return true;
}

int Execute_LastExitCode() { return g_lastExitCode; }
