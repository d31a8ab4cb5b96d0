/*
 * Opens a file through an external chooser program and reports the chosen path. FileDialog_Run
 * turns the game's filter string into FileFilter entries and joins the folder and default name
 * into one start path. It then builds a zenity argument vector and a kdialog one and tries them in
 * that order through RunChooser, which spawns the program without a shell and collects its
 * standard output through a pipe. A clean exit with a path gives Chosen. Exit code 1, or a clean
 * exit with no path, gives Cancelled. Any other outcome moves on to the next chooser, and
 * Unavailable comes back when neither answers.
 */
#include "platform/file_dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/window.h"

// posix_spawnp is handed the game's own environment, so the chooser inherits whatever variables
// the game was started with.
extern char** environ;

namespace {

// zenity and kdialog both end with 1 when the player cancels.
constexpr int kChooserCancelled = 1;

// Only trailing CR and LF are removed, so other whitespace at the end stays part of the path:
// "/a/b \n" becomes "/a/b ".
std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Empty parts are kept: "a||b" split on '|' gives "a", "", "b", and an empty text gives a single
// empty part.
std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// The separator is skipped while the result is still empty, so a leading empty part disappears:
// {"", "x"} joins to "x".
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

// Where the chooser starts: the folder joined with the default name.
std::string StartPath(const std::string& folder, const std::string& name) {
    // An empty folder means the name alone, and a name starting with '/' replaces the folder. An
    // empty name gives the folder ending in '/', so the start path names the folder itself:
    // "/home/u" with "save.dat" gives "/home/u/save.dat".
    if (folder.empty()) return name;
    if (name.empty()) return folder.back() == '/' ? folder : folder + "/";
    if (name.front() == '/') return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Runs the program with the arguments (no shell) and reads what it writes
// on standard output.  False when it could not be started; `status` gets its
// exit code (-1 when it did not exit normally).
bool RunChooser(const std::vector<std::string>& arguments, std::string* output, int* status) {
    int pipeEnds[2];
    // Both pipe ends are close-on-exec. The child therefore keeps only the copy that dup2 puts on
    // its standard output, because the copy made by dup2 does not carry the flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end at once, so read sees end-of-file as soon as the child
    // exits. If the parent kept it open, the loop below would never end.
    close(pipeEnds[1]);
    if (started != 0) {
        close(pipeEnds[0]);
        return false;
    }
    char buffer[4096];
    for (;;) {
        ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        // A read interrupted by a signal is retried; any other error ends reading like
        // end-of-file, keeping what was read so far.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        output->append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int waited = 0;
    // waitpid is retried after EINTR; any other failure returns false, and status is left as the
    // caller set it.
    while (waitpid(child, &waited, 0) < 0) {
        if (errno != EINTR) return false;
    }
    *status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
    return true;
}

}  // namespace

std::vector<FileFilter> FileDialog_ParseFilter(const std::string& filter) {
    std::vector<FileFilter> filters;
    if (filter.empty()) return filters;
    std::vector<std::string> parts = SplitOn(filter, '|');
    // Parts are taken in name/pattern pairs. "Saves|*.sav; *.bak|All|*.*" gives Saves with "*.sav"
    // and "*.bak", then All with "*". A trailing name with no pattern part is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileFilter entry;
        entry.name = parts[i];
        for (std::string pattern : SplitOn(parts[i + 1], ';')) {
            while (!pattern.empty() && pattern.front() == ' ') pattern.erase(0, 1);
            while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
            if (pattern == "*.*") pattern = "*";
            if (!pattern.empty()) entry.patterns.push_back(pattern);
        }
        if (!entry.patterns.empty()) filters.push_back(entry);
    }
    return filters;
}

std::vector<std::string> FileDialog_ZenityArguments(FileDialogMode mode, const std::vector<FileFilter>& filters,
                                                    const std::string& start, const std::string& title) {
    std::vector<std::string> arguments = {"zenity", "--file-selection"};
    if (mode == FileDialogMode::Save) {
        arguments.push_back("--save");
        arguments.push_back("--confirm-overwrite");
    }
    if (!title.empty()) arguments.push_back("--title=" + title);
    if (!start.empty()) arguments.push_back("--filename=" + start);
    for (const FileFilter& filter : filters) {
        // zenity takes one --file-filter per entry in the form "Name | pat pat".
        arguments.push_back("--file-filter=" + filter.name + " | " + Joined(filter.patterns, " "));
    }
    return arguments;
}

std::vector<std::string> FileDialog_KdialogArguments(FileDialogMode mode, const std::vector<FileFilter>& filters,
                                                     const std::string& start, const std::string& title) {
    std::vector<std::string> arguments = {"kdialog"};
    arguments.push_back(mode == FileDialogMode::Save ? "--getsavefilename" : "--getopenfilename");
    // kdialog takes the start path as a positional argument, so "." is used when there is none.
    arguments.push_back(start.empty() ? "." : start);
    std::vector<std::string> lines;
    // kdialog gets all filters as one argument, one "pat pat|Name" line per entry.
    for (const FileFilter& filter : filters) lines.push_back(Joined(filter.patterns, " ") + "|" + filter.name);
    if (!lines.empty()) arguments.push_back(Joined(lines, "\n"));
    if (!title.empty()) {
        arguments.push_back("--title");
        arguments.push_back(title);
    }
    return arguments;
}

FileDialogResult FileDialog_Run(FileDialogMode mode, const std::string& filter, const std::string& defaultName,
                                const std::string& folder, const std::string& title, std::string* path) {
    PlatformWindow_BeforeDesktopWindow();
    std::vector<FileFilter> filters = FileDialog_ParseFilter(filter);
    std::string start = StartPath(folder, defaultName);
    // Both argument vectors are built before either chooser runs.
    const std::vector<std::string> choosers[] = {FileDialog_ZenityArguments(mode, filters, start, title),
                                                 FileDialog_KdialogArguments(mode, filters, start, title)};
    for (const std::vector<std::string>& arguments : choosers) {
        std::string output;
        int status = -1;
        if (!RunChooser(arguments, &output, &status)) continue;
        std::string chosen = Trim(output);
        if (status == 0 && !chosen.empty()) {
            *path = chosen;
            return FileDialogResult::Chosen;
        }
        // A clean exit that printed nothing counts as a cancel, the same as exit code 1.
        if (status == kChooserCancelled || status == 0) return FileDialogResult::Cancelled;
        // Any other end (no display, a broken chooser): try the next one.
    }
    return FileDialogResult::Unavailable;
}
