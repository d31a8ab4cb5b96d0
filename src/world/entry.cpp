#include "world/entry.h"

#include <cstdio>
#include <cstring>

#include "audio/sound_services.h"
#include "foundation/file_system.h"
#include "foundation/memory_manager.h"
#include "platform/process_info.h"
#include "platform/termination.h"
#include "resources/options.h"
#include "script/code.h"
#include "script/tree_exec.h"
#include "script/vm_debug.h"
#include "script/vm_error.h"
#include "script/vm_exec.h"
#include "world/command_line.h"
#include "world/crash_dump.h"
#include "world/game_flow.h"
#include "world/input_state.h"
#include "world/main_loop.h"
#include "world/startup.h"

namespace {

constexpr char kDataFileName[] = "data.win";
constexpr size_t kExecutablePathSize = 1024;

bool CanOpen(const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return false;
    fclose(file);
    return true;
}

// "data.win" beside the program wins: the command line is then not parsed.
void ChooseGameFile() {
    char executable[kExecutablePathSize];
    char dataFile[kExecutablePathSize];
    bool found = Process_GetExecutablePath(executable, sizeof executable) &&
                 Entry_DataFilePath(executable, dataFile, sizeof dataFile) && CanOpen(dataFile);
    if (found) {
        RunSettings_SetGameFile(dataFile);
        ParseCommandLine(nullptr);
    } else {
        ParseCommandLine(g_CommandLineArray);
    }
}

// The script engine follows "-trace" and "-oldexec"; the options chunk
// reads its full-screen word as off with "-inawindow".
void ApplyRunSettings() {
    VM_SetTrace(g_RunSettings.trace);
    Code_SetOldExec(!g_RunSettings.useVM);
    Code_SetTreeExecutor(TreeExec_Run);
    // "-bp" lines count from 1, the VM's from 0.
    VM_ClearBreakpoints();
    for (int i = 0; i < CommandLine_BreakPointCount(); ++i) {
        const char* name = nullptr;
        int32_t line = 0;
        if (CommandLine_BreakPoint(i, &name, &line)) VM_AddBreakpoint(name, line - 1);
    }
    Option_SetInAWindow(g_RunSettings.inAWindow);
}

int ExitCode() {
    // A run ended by SIGTERM or SIGINT says so, as a killed process would.
    if (Termination_Signal() != 0) return kExitSignalBase + Termination_Signal();
    if (VM_FatalErrorOccurred()) return kVMExitCode;
    if (!StartUp_Succeeded()) return kExitStartupFailed;
    return g_RunEndedByFatalError ? kExitFatalError : kExitOk;
}

}  // namespace

bool Entry_DataFilePath(const char* executablePath, char* out, size_t size) {
    const char* slash = strrchr(executablePath, '/');
    size_t folder = slash != nullptr ? static_cast<size_t>(slash - executablePath) + 1 : 0;
    if (folder + sizeof kDataFileName > size) return false;
    memcpy(out, executablePath, folder);
    memcpy(out + folder, kDataFileName, sizeof kDataFileName);
    return true;
}

int WinMain(int argc, char** argv) {
    Process_KeepFreedMemory();
    UnhandledExceptionFilter_Install(nullptr);
    // A forced end skips the shutdown; the per-run temporary folder still goes.
    Termination_Install([] { TempFolder_Delete(); });
    char commandLine[kCommandLineArraySize];
    CommandLine_Join(argc, argv, commandLine, sizeof commandLine);
    CommandLine_Store(commandLine);
    ChooseGameFile();
    ApplyRunSettings();
    if (!InitModules()) return kExitStartupFailed;
    StartUp();
    // A quit that came while the game was loading (the window was closed)
    // is not lost: the loop is then never entered.
    while (g_RunFlag && !g_QuitReceived) {
        RunFrame();
        ProcessMessages();
    }
    Termination_ShutdownBegins();
    if (StartUp_Succeeded()) EndGame();
    IO_End();
    Sound_QuitHardware();
    PostQuit();
    int code = ExitCode();
    Shutdown();
    return code;
}
