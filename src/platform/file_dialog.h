#pragma once
// The open-file and save-file dialogs of the desktop, shown by an external
// chooser: zenity first, then kdialog.  Both are started directly (never
// through a shell) and their answer read from a pipe.
#include <string>
#include <vector>

enum class FileDialogMode { Open, Save };

// How the external choosers ended.
enum class FileDialogResult {
    Chosen,      // `path` holds the chosen file
    Cancelled,   // the player closed the dialog without a file
    Unavailable  // no chooser could be started (or none answered)
};

// Runs the desktop-window hook (platform/window.h) first.
// filter: the game's form, "Name|patterns|Name|patterns..." with patterns
// separated by ';' ("*.*" is every file).  defaultName may be empty; folder
// and title may be empty (none).
FileDialogResult FileDialog_Run(FileDialogMode mode, const std::string& filter, const std::string& defaultName,
                                const std::string& folder, const std::string& title, std::string* path);

// ---- pieces, open for tests ------------------------------------------------------------

struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;  // "*.*" becomes "*"
};
// Splits the game's filter; a name without patterns is dropped.
std::vector<FileFilter> FileDialog_ParseFilter(const std::string& filter);
// The argument vectors handed to each chooser (program name first).
std::vector<std::string> FileDialog_ZenityArguments(FileDialogMode mode, const std::vector<FileFilter>& filters,
                                                    const std::string& start, const std::string& title);
std::vector<std::string> FileDialog_KdialogArguments(FileDialogMode mode, const std::vector<FileFilter>& filters,
                                                     const std::string& start, const std::string& title);
