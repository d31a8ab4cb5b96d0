// The file dialogs through external choosers: fake zenity and kdialog
// scripts on PATH record what they were handed and answer as a player would.
#include "platform/file_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// A chooser script that writes its arguments (one per line) to LOG and
// then prints `answer` and exits with `status`.
void WriteChooser(const qmtest::TempDir& dir, const std::string& name, const std::string& answer, int status) {
    // The script writes each argument on its own line to <name>.log in the same directory, prints
    // `answer` and exits with `status`; the answer sits inside single quotes in the shell text.
    std::string path = dir.File(name);
    qmtest::WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + dir.File(name + ".log") +
                                "\"\nprintf '%s\\n' '" + answer + "'\nexit " + std::to_string(status) + "\n");
    // Made executable so that a search along PATH runs it.
    chmod(path.c_str(), 0755);
}

class FileDialogs : public testing::Test {
protected:
    // PATH holds only the temporary directory, so the only choosers found are the fake ones
    // written here; Log gives "<missing>" for a chooser that never ran.
    void SetUp() override { m_env.Set("PATH", m_dir.Path().c_str()); }
    std::string Log(const std::string& name) { return qmtest::ReadConfinedText(m_dir.File(name + ".log")); }
    qmtest::TempDir m_dir;
    qmtest::EnvironmentGuard m_env;
};

TEST(FileDialogArguments, FiltersAndStartAreTranslated) {
    // The string holds description|pattern pairs: the trailing description without a pattern is
    // dropped, leaving 3 filters, "*.*" becomes "*", and "; " separates patterns.
    std::vector<FileFilter> filters = FileDialog_ParseFilter("Text files|*.txt|All|*.*|Images|*.png; *.bmp|Dangling");
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[1].patterns, (std::vector<std::string>{"*"}));
    EXPECT_EQ(filters[2].patterns, (std::vector<std::string>{"*.png", "*.bmp"}));
    // Zenity's save mode adds overwrite confirmation, and each filter becomes "name | patterns".
    EXPECT_EQ(FileDialog_ZenityArguments(FileDialogMode::Save, filters, "/tmp/a b.txt", "Save <it>"),
              (std::vector<std::string>{"zenity", "--file-selection", "--save", "--confirm-overwrite",
                                        "--title=Save <it>", "--filename=/tmp/a b.txt",
                                        "--file-filter=Text files | *.txt", "--file-filter=All | *",
                                        "--file-filter=Images | *.png *.bmp"}));
    // With no start path kdialog is given ".", and the filters are joined by newlines as
    // patterns|name.
    EXPECT_EQ(FileDialog_KdialogArguments(FileDialogMode::Open, filters, "", ""),
              (std::vector<std::string>{"kdialog", "--getopenfilename", ".",
                                        "*.txt|Text files\n*|All\n*.png *.bmp|Images"}));
}

TEST_F(FileDialogs, ZenityAnswersAndItsCancelIsFinal) {
    WriteChooser(m_dir, "zenity", "/home/p/chosen file.txt", 0);
    WriteChooser(m_dir, "kdialog", "/never", 0);
    std::string path;
    // A default name far beyond any fixed buffer reaches the chooser whole.
    std::string name(400, 'n');
    // The default name is joined to the start directory to form zenity's --filename.
    ASSERT_EQ(FileDialog_Run(FileDialogMode::Open, "Text|*.txt", name, "/data", "", &path), FileDialogResult::Chosen);
    EXPECT_EQ(path, "/home/p/chosen file.txt");
    EXPECT_NE(Log("zenity").find("--filename=/data/" + name + "\n"), std::string::npos) << Log("zenity");
    // Zenity exiting with 1 counts as a cancel, and kdialog is never asked.
    WriteChooser(m_dir, "zenity", "", 1);
    EXPECT_EQ(FileDialog_Run(FileDialogMode::Save, "", "", "", "", &path), FileDialogResult::Cancelled);
    EXPECT_EQ(Log("kdialog"), "<missing>") << "a cancel does not ask the next chooser";
}

TEST_F(FileDialogs, KdialogStandsInAndNoChooserIsUnavailable) {
    std::string path;
    // No chooser on PATH at all gives Unavailable.
    EXPECT_EQ(FileDialog_Run(FileDialogMode::Open, "", "a.txt", "", "", &path), FileDialogResult::Unavailable);
    WriteChooser(m_dir, "zenity", "", 5);  // a broken zenity (no display)
    WriteChooser(m_dir, "kdialog", "/k/file", 0);
    EXPECT_EQ(FileDialog_Run(FileDialogMode::Save, "", "a.txt", "", "T", &path), FileDialogResult::Chosen);
    EXPECT_EQ(path, "/k/file");
    // Kdialog gets the save flag, the bare default name and a separate --title argument.
    EXPECT_EQ(Log("kdialog"), "--getsavefilename\na.txt\n--title\nT\n");
}

}  // namespace
