// The file, ini and registry built-ins called through the function table, in
// a program folder and a save folder of their own: what scripts read and
// write, byte for byte, and what confinement refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "builtins/function_file.h"
#include "foundation/confined_file.h"
#include "foundation/file_system.h"
#include "platform/posix_files.h"
#include "script/error_report.h"
#include "support/builtin_call.h"
#include "support/test_support.h"

namespace {

using qmtest::CallBuiltin;
using qmtest::CallBuiltinReal;
using qmtest::CallBuiltinText;

// root/prog is the program folder and the current folder; root/data/Game/ the
// save folder; root/outside a folder no game name may reach.
class FileBuiltinsTest : public ::testing::Test {
protected:
    // m_root is the temporary folder with its links resolved, so every path the tests build from
    // it, and every path compared against m_save or m_outside, is in that same resolved form;
    // XDG_DATA_HOME under root/data is what puts the save folder of the game named "Game" at
    // root/data/Game/.
    void SetUp() override {
        m_root = qmtest::TakeText(Platform_RealPath(m_dir.Path().c_str()));
        m_oldCwd = qmtest::TakeText(File_GetCurrentDir());
        m_env.Set("XDG_DATA_HOME", (m_root + "/data").c_str());
        // The three folder paths end in a slash, so each test joins a file name to them by plain
        // concatenation.
        m_prog = m_root + "/prog/";
        m_save = m_root + "/data/Game/";
        m_outside = m_root + "/outside/";
        ASSERT_TRUE(CreateDirectoryTree(m_prog.c_str()));
        ASSERT_TRUE(CreateDirectoryTree(m_outside.c_str()));
        // Making prog the current folder is what lets bare names such as "t.txt" reach the shipped
        // files the tests write into m_prog.
        ASSERT_EQ(chdir(m_prog.c_str()), 0);
        // The game file and the game name are set before GetSaveDirectory is asked; if it answers
        // null, every save-folder check below would be meaningless, so the test stops there.
        LoadSave_SetGameFile((m_prog + "game.win").c_str());
        LoadSave_SetGameName("Game");
        ASSERT_NE(GetSaveDirectory(), nullptr);
        // The function table outlives each test, so InitFileFunctions is entered only on the first
        // SetUp of the process and later tests reuse the same entries.
        static bool entered = false;
        if (!entered) qmtest::EnterBuiltins(InitFileFunctions);
        entered = true;
        // Each test starts with no recorded error, so an error left over from the last test can
        // neither satisfy nor fail its checks.
        Error_Report_Reset();
        Error_SetOptions(false, false);
    }
    void TearDown() override {
        // Closing every binary file, every text slot and the older interface's file means a test
        // that stopped halfway leaves no slot taken and no rewritten file pending for the next
        // test.
        File_CloseBinaryFiles();
        // Text slots are numbered from 1; closing one that is not open reports an error, which the
        // reset after the loop clears.
        for (int slot = 1; slot < kFileSlots; ++slot) CallBuiltin("file_text_close", {slot});
        CallBuiltin("file_close");
        Error_Report_Reset();
        LoadSave_Free();
        // Later tests must not start from inside this test's folder, so a failed chdir is recorded
        // as a failure.
        if (chdir(m_oldCwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << m_oldCwd;
    }
    static std::string Read(const std::string& path) {
        // The bytes go into the std::string unchanged, so CR LF pairs, a byte order mark and any
        // zero byte compare exactly.
        std::vector<uint8_t> bytes = qmtest::ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }
    // access follows symbolic links, so a link whose target is missing counts as absent.
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    // The last run-time error's text contains `message`, and it is then forgotten.
    static void ExpectError(const char* message) {
        EXPECT_TRUE(Error_Occurred()) << message;
        EXPECT_NE(std::string(Error_Last()).find(message), std::string::npos) << Error_Last();
        // Forgetting the error means each ExpectError matches only the error of the call just
        // made, and that error cannot trip a later EXPECT_FALSE(Error_Occurred()).
        Error_Report_Reset();
    }

    qmtest::TempDir m_dir;
    qmtest::EnvironmentGuard m_env;
    // m_oldCwd holds the current folder from before SetUp's chdir, so TearDown can return to it.
    std::string m_root, m_prog, m_save, m_outside, m_oldCwd;
};

TEST_F(FileBuiltinsTest, TextReadingStopsAtLineEndsAndKeepsThemForReadln) {
    // The file opens with the UTF-8 byte order mark; the first read answering "ab" shows the mark
    // is skipped and never handed to the script.
    qmtest::WriteFile(m_prog + "t.txt", "\xEF\xBB\xBF" "ab\r\ncd");
    double f = CallBuiltinReal("file_text_open_read", {"t.txt"});
    ASSERT_GE(f, 1);
    EXPECT_EQ(CallBuiltinText("file_text_read_string", {f}), "ab");
    EXPECT_EQ(CallBuiltinReal("file_text_eoln", {f}), 1);
    // file_text_read_string stops before the line end and does not move past it, so a second call
    // answers "" and only readln consumes the CR LF, returning exactly "\r\n" here.
    EXPECT_EQ(CallBuiltinText("file_text_read_string", {f}), "");
    EXPECT_EQ(CallBuiltinText("file_text_readln", {f}), "\r\n");
    EXPECT_EQ(CallBuiltinText("file_text_read_string", {f}), "cd");
    EXPECT_EQ(CallBuiltinReal("file_text_eof", {f}), 1);
    // At the end of the file both readers answer "" and, as the check below shows, record no
    // error.
    EXPECT_EQ(CallBuiltinText("file_text_read_string", {f}), "");
    EXPECT_EQ(CallBuiltinText("file_text_readln", {f}), "");
    CallBuiltin("file_text_close", {f});
    EXPECT_FALSE(Error_Occurred());

    qmtest::WriteFile(m_prog + "n.txt", "  12.5abc 7");
    f = CallBuiltinReal("file_text_open_read", {"n.txt"});
    // file_text_read_real skips the two leading spaces and reads "12.5", stopping at the first
    // byte that cannot continue the number, so "abc 7" is left for the string read.
    EXPECT_EQ(CallBuiltinReal("file_text_read_real", {f}), 12.5);
    EXPECT_EQ(CallBuiltinText("file_text_read_string", {f}), "abc 7");
    CallBuiltin("file_text_close", {f});
    // Reading a slot after its close is refused, and the message says "File is not opened",
    // wording of its own that differs from the older interface's.
    CallBuiltin("file_text_read_string", {f});
    ExpectError("File is not opened for reading.");
}

TEST_F(FileBuiltinsTest, TextWritingUsesCrLfAndTheRealForms) {
    // The folders sub/dir do not exist yet; the open makes them inside m_save, which is where the
    // checks below read the file.
    double f = CallBuiltinReal("file_text_open_write", {"sub/dir/w.txt"});
    ASSERT_GE(f, 1);
    CallBuiltin("file_text_write_string", {f, "a\nb"});
    CallBuiltin("file_text_writeln", {f});
    CallBuiltin("file_text_write_real", {f, 1.5});
    CallBuiltin("file_text_write_string", {f, ""});
    CallBuiltin("file_text_close", {f});
    // Worked through: "a\nb" is written with its line feed as CR LF, writeln adds another CR LF,
    // 1.5 is written as "1.5" followed by one space, and the empty string adds nothing.
    EXPECT_EQ(Read(m_save + "sub/dir/w.txt"), "a\r\nb\r\n1.5 ");

    f = CallBuiltinReal("file_text_open_append", {"sub/dir/w.txt"});
    // Appending keeps the earlier bytes; 1e20 takes the exponent form "1e+20", again followed by a
    // space.
    CallBuiltin("file_text_write_real", {f, 1e20});
    CallBuiltin("file_text_close", {f});
    EXPECT_EQ(Read(m_save + "sub/dir/w.txt"), "a\r\nb\r\n1.5 1e+20 ");

    // f still holds the number of the slot just closed, so this write reaches no open file and is
    // refused.
    CallBuiltin("file_text_write_string", {f, "x"});
    ExpectError("File not opened for writing.");
    // No open in this test handed out slot 40, so closing it reports an unexisting file.
    CallBuiltin("file_text_close", {40});
    ExpectError("Trying to close unexisting text file.");
}

// A file written from its start replaces the old one only when it is closed:
// until then (and in a run killed before) the old file stays whole.
TEST_F(FileBuiltinsTest, RewrittenFilesReplaceTheOldOnesWhenClosed) {
    // Each of the three writers then opens an existing save-folder file from its start: a text
    // slot, binary mode 1 and the older interface.
    qmtest::WriteFile(m_save + "t.txt", "old text");
    qmtest::WriteFile(m_save + "b.bin", "old bytes");
    qmtest::WriteFile(m_save + "o.txt", "old older");
    double text = CallBuiltinReal("file_text_open_write", {"t.txt"});
    double binary = CallBuiltinReal("file_bin_open", {"b.bin", 1});
    CallBuiltin("file_open_write", {"o.txt"});
    CallBuiltin("file_text_write_string", {text, "new"});
    CallBuiltin("file_bin_write_byte", {binary, 65});
    CallBuiltin("file_write_string", {"newer"});
    // Until the closes, all three files still read with their old bytes, even though the new bytes
    // have been written.
    EXPECT_EQ(Read(m_save + "t.txt"), "old text");
    EXPECT_EQ(Read(m_save + "b.bin"), "old bytes");
    EXPECT_EQ(Read(m_save + "o.txt"), "old older");
    // A search in the middle of the writes lists only the three names, so pending contents never
    // appear under a name of their own.
    EXPECT_EQ(CallBuiltinText("file_find_first", {"*", 0}), "b.bin");
    EXPECT_EQ(CallBuiltinText("file_find_next"), "o.txt");
    EXPECT_EQ(CallBuiltinText("file_find_next"), "t.txt");
    EXPECT_EQ(CallBuiltinText("file_find_next"), "");
    CallBuiltin("file_text_close", {text});
    CallBuiltin("file_bin_close", {binary});
    CallBuiltin("file_close");
    EXPECT_EQ(Read(m_save + "t.txt"), "new");
    EXPECT_EQ(Read(m_save + "b.bin"), "A");
    EXPECT_EQ(Read(m_save + "o.txt"), "newer");
    std::vector<std::string> names;  // every file, temporary ones too
    for (const auto& entry : std::filesystem::directory_iterator(m_save)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // Exactly three entries after the closes means nothing used while writing is left beside the
    // files.
    EXPECT_EQ(names, (std::vector<std::string>{"b.bin", "o.txt", "t.txt"}));
}

TEST_F(FileBuiltinsTest, TheOlderInterfaceReadsTextModeAndWritesTheFixedRealForm) {
    // The older interface takes no slot number: each of its calls acts on the one file it has
    // open.
    CallBuiltin("file_open_write", {"old.txt"});
    CallBuiltin("file_write_real", {1.5});
    CallBuiltin("file_writeln");
    CallBuiltin("file_write_string", {"x y"});
    CallBuiltin("file_close");
    // Worked through: 1.5 becomes "    1.5000", ten characters with four decimals, writeln adds CR
    // LF, and write_string adds "x y" with no line end.
    EXPECT_EQ(Read(m_save + "old.txt"), "    1.5000\r\nx y");

    qmtest::WriteFile(m_prog + "r.txt", "first\r\nsecond\r\n3.25\rlast");
    CallBuiltin("file_open_read", {"r.txt"});
    // Unlike the slot reader, file_read_string here moves past the line end: after "first", readln
    // answers the whole next line, and its CR LF arrives as a single \n.
    EXPECT_EQ(CallBuiltinText("file_read_string"), "first");
    EXPECT_EQ(CallBuiltinText("file_readln"), "second\n");
    // file_read_real takes "3.25" and stops at the lone CR that follows it.
    EXPECT_EQ(CallBuiltinReal("file_read_real"), 3.25);
    EXPECT_EQ(CallBuiltinText("file_read_string"), "");  // the lone CR ends an empty line
    // The end is not reached yet, because "last" is still unread.
    EXPECT_EQ(CallBuiltinReal("file_eof"), 0);
    EXPECT_EQ(CallBuiltinText("file_read_string"), "last");
    EXPECT_EQ(CallBuiltinReal("file_eof"), 1);
    CallBuiltin("file_close");
    // After file_close, reading and writing are both refused, each with its own message.
    CallBuiltin("file_read_string");
    ExpectError("File not opened for reading.");
    CallBuiltin("file_write_string", {"x"});
    ExpectError("File not opened for writing.");
}

TEST_F(FileBuiltinsTest, BinaryFilesReadWriteUpdateAndRewrite) {
    double f = CallBuiltinReal("file_bin_open", {"b.dat", 2});  // missing: created for update
    ASSERT_GE(f, 1);
    // 258 does not fit in a byte and is written as 2, its low eight bits (258 - 256), which is why
    // the file ends in 2 below.
    for (int byte : {1, 2, 3, 258}) CallBuiltin("file_bin_write_byte", {f, byte});
    EXPECT_EQ(CallBuiltinReal("file_bin_size", {f}), 4);
    // After four writes the size and the position are both 4, because writes move the position
    // forward just as reads do.
    EXPECT_EQ(CallBuiltinReal("file_bin_position", {f}), 4);
    // Seeking to 1 and reading gives the second byte, 2, and leaves the position at 2, so the
    // write that follows replaces the 3 with 9.
    CallBuiltin("file_bin_seek", {f, 1});
    EXPECT_EQ(CallBuiltinReal("file_bin_read_byte", {f}), 2);
    CallBuiltin("file_bin_write_byte", {f, 9});  // a write right after a read
    CallBuiltin("file_bin_close", {f});
    EXPECT_EQ(qmtest::ReadBytes(m_save + "b.dat"), (std::vector<uint8_t>{1, 2, 9, 2}));

    f = CallBuiltinReal("file_bin_open", {"b.dat", 2});  // existing: not emptied
    EXPECT_EQ(CallBuiltinReal("file_bin_size", {f}), 4);
    // file_bin_rewrite empties the open file and keeps it open, so the next write starts again
    // from size 0.
    CallBuiltin("file_bin_rewrite", {f});
    EXPECT_EQ(CallBuiltinReal("file_bin_size", {f}), 0);
    CallBuiltin("file_bin_write_byte", {f, 7});
    CallBuiltin("file_bin_close", {f});
    EXPECT_EQ(qmtest::ReadBytes(m_save + "b.dat"), (std::vector<uint8_t>{7}));

    f = CallBuiltinReal("file_bin_open", {"b.dat", 0});
    CallBuiltin("file_bin_write_byte", {f, 5});  // ignored in mode 0
    EXPECT_EQ(CallBuiltinReal("file_bin_read_byte", {f}), 7);
    // Past the last byte a read answers 0 and records an error.
    EXPECT_EQ(CallBuiltinReal("file_bin_read_byte", {f}), 0);
    ExpectError("Error reading byte.");
    CallBuiltin("file_bin_close", {f});
    // Mode 1 creates c.dat, and a read from it answers 0 with the same error.
    f = CallBuiltinReal("file_bin_open", {"c.dat", 1});
    EXPECT_EQ(CallBuiltinReal("file_bin_read_byte", {f}), 0);
    ExpectError("Error reading byte.");
    CallBuiltin("file_bin_close", {f});
    // The slot is free after the first close, so a second close and a rewrite of it are both
    // refused.
    CallBuiltin("file_bin_close", {f});
    ExpectError("Trying to close unopened file.");
    CallBuiltin("file_bin_rewrite", {f});
    ExpectError("Trying to rewrite unopened file.");
    // A missing file in mode 0 is not created: the open answers -1 instead of a slot.
    EXPECT_EQ(CallBuiltinReal("file_bin_open", {"missing.dat", 0}), -1);
}

// A shipped file opened for update or rewritten becomes the game's own copy;
// the program folder is never written.
TEST_F(FileBuiltinsTest, ShippedFilesAreCopiedNotWritten) {
    qmtest::WriteBytes(m_prog + "ship.dat", {10, 20, 30});
    // Mode 2 on a file found only in the program folder reads the shipped bytes, then writes into
    // a copy in the save folder: reading 10 moved the position to 1, so 99 replaces the 20 there.
    double f = CallBuiltinReal("file_bin_open", {"ship.dat", 2});
    EXPECT_EQ(CallBuiltinReal("file_bin_read_byte", {f}), 10);
    CallBuiltin("file_bin_write_byte", {f, 99});
    CallBuiltin("file_bin_close", {f});
    EXPECT_EQ(qmtest::ReadBytes(m_prog + "ship.dat"), (std::vector<uint8_t>{10, 20, 30}));
    EXPECT_EQ(qmtest::ReadBytes(m_save + "ship.dat"), (std::vector<uint8_t>{10, 99, 30}));

    qmtest::WriteBytes(m_prog + "other.dat", {1, 2});
    f = CallBuiltinReal("file_bin_open", {"other.dat", 0});
    // Even a file opened with mode 0 is moved to a save-folder copy when it is rewritten, and the
    // shipped {1, 2} stays as it was.
    CallBuiltin("file_bin_rewrite", {f});
    CallBuiltin("file_bin_write_byte", {f, 3});
    CallBuiltin("file_bin_close", {f});
    EXPECT_EQ(qmtest::ReadBytes(m_prog + "other.dat"), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(qmtest::ReadBytes(m_save + "other.dat"), (std::vector<uint8_t>{3}));

    // Reading prefers the save folder once the game has its own copy.
    qmtest::WriteFile(m_prog + "s.txt", "shipped");
    double t = CallBuiltinReal("file_text_open_read", {"s.txt"});
    EXPECT_EQ(CallBuiltinText("file_text_read_string", {t}), "shipped");
    CallBuiltin("file_text_close", {t});
    EXPECT_EQ(CallBuiltinReal("file_copy", {"s.txt", "s.txt"}), 0);
    t = CallBuiltinReal("file_text_open_write", {"s.txt"});
    CallBuiltin("file_text_write_string", {t, "mine"});
    CallBuiltin("file_text_close", {t});
    // Once the save folder holds s.txt, reading by the same bare name gives "mine", while the
    // shipped file still holds "shipped".
    t = CallBuiltinReal("file_text_open_read", {"s.txt"});
    EXPECT_EQ(CallBuiltinText("file_text_read_string", {t}), "mine");
    CallBuiltin("file_text_close", {t});
    EXPECT_EQ(Read(m_prog + "s.txt"), "shipped");
}

TEST_F(FileBuiltinsTest, EverySlotTableRefusesThe32ndFile) {
    // The binary table and the text table are filled the same way; only the binary open takes a
    // mode, hence the two call forms.
    for (const char* open : {"file_bin_open", "file_text_open_write"}) {
        std::vector<double> slots;
        for (int i = 0; i < kFileSlots - 1; ++i) {
            std::string name = "f" + std::to_string(i);
            slots.push_back(std::string(open) == "file_bin_open" ? CallBuiltinReal(open, {name.c_str(), 1})
                                                                 : CallBuiltinReal(open, {name.c_str()}));
        }
        // The first open gets slot 1 and the last gets kFileSlots - 1, so a table holds kFileSlots
        // - 1 files, not kFileSlots.
        EXPECT_EQ(slots.front(), 1);
        EXPECT_EQ(slots.back(), kFileSlots - 1);
        EXPECT_FALSE(Error_Occurred());
        double extra = std::string(open) == "file_bin_open" ? CallBuiltinReal(open, {"x", 1})
                                                            : CallBuiltinReal(open, {"x"});
        // One open beyond that answers -1 and records the error.
        EXPECT_EQ(extra, -1) << open;
        ExpectError("Cannot open another file (maximum exceeded).");
        // Every slot of this round is closed before the next open function is tried.
        for (double s : slots) CallBuiltin(std::string(open) == "file_bin_open" ? "file_bin_close" : "file_text_close", {s});
    }
}

TEST_F(FileBuiltinsTest, FileSystemChangesActOnTheSaveFolderOnly) {
    qmtest::WriteFile(m_prog + "p.txt", "program");
    qmtest::WriteFile(m_save + "s.txt", "save");
    // file_exists looks in both folders: p.txt is only shipped, and s.txt is only in the save
    // folder.
    EXPECT_EQ(CallBuiltinReal("file_exists", {"p.txt"}), 1);
    EXPECT_EQ(CallBuiltinReal("file_exists", {"s.txt"}), 1);
    EXPECT_EQ(CallBuiltinReal("file_exists", {"nothing.txt"}), 0);
    // Deleting or renaming a program-folder file answers 0 and changes nothing: p.txt stays, and
    // no q.txt appears in the save folder.
    EXPECT_EQ(CallBuiltinReal("file_delete", {"p.txt"}), 0);
    EXPECT_EQ(CallBuiltinReal("file_rename", {"p.txt", "q.txt"}), 0);
    EXPECT_TRUE(Exists(m_prog + "p.txt"));
    EXPECT_FALSE(Exists(m_save + "q.txt"));

    CallBuiltin("file_rename", {"s.txt", "t.txt"});
    EXPECT_EQ(Read(m_save + "t.txt"), "save");
    // A copy reads from the program folder and writes into the save folder, making the missing
    // deep/ folder on the way.
    EXPECT_EQ(CallBuiltinReal("file_copy", {"p.txt", "deep/copy.txt"}), 0);
    EXPECT_EQ(Read(m_save + "deep/copy.txt"), "program");
    CallBuiltin("file_delete", {"t.txt"});
    EXPECT_FALSE(Exists(m_save + "t.txt"));
    // When the source is missing, file_copy answers -1.
    EXPECT_EQ(CallBuiltinReal("file_copy", {"nothing.txt", "x.txt"}), -1);

    // directory_create makes all three levels at once, inside the save folder.
    CallBuiltin("directory_create", {"a/b/c"});
    EXPECT_TRUE(DirectoryExists((m_save + "a/b/c").c_str()));
    EXPECT_EQ(CallBuiltinReal("directory_exists", {"a/b"}), 1);
    EXPECT_EQ(CallBuiltinReal("directory_exists", {"a/x"}), 0);

    EXPECT_EQ(CallBuiltinReal("file_attributes", {"p.txt", 0x20}), 1);   // archive
    EXPECT_EQ(CallBuiltinReal("file_attributes", {"p.txt", 0x10}), 0);   // not a folder
    EXPECT_EQ(CallBuiltinReal("file_attributes", {"a", 0x10}), 1);
    // A name found in neither folder answers 0, even for a mask with many bits.
    EXPECT_EQ(CallBuiltinReal("file_attributes", {"nothing", 0x37}), 0);
}

// ".." above the folders, absolute names and links that lead out are refused
// for writing: nothing appears outside, and the opens fail.
TEST_F(FileBuiltinsTest, WritesOutsideTheSaveFolderAreRefused) {
    // The link lives in the save folder but leads to m_outside, so a name under link/ looks local
    // while it reaches outside.
    ASSERT_EQ(symlink(m_outside.c_str(), (m_save + "link").c_str()), 0);
    // From root/data/Game/, "../../outside/a.txt" climbs two levels to root and then goes into
    // outside; the second name is absolute, and the third goes through the link.
    const std::string targets[] = {"../../outside/a.txt", m_outside + "b.txt", "link/c.txt"};
    for (const std::string& name : targets) {
        EXPECT_EQ(CallBuiltinReal("file_text_open_write", {name.c_str()}), -1) << name;
        EXPECT_EQ(CallBuiltinReal("file_bin_open", {name.c_str(), 1}), -1) << name;
        // file_open_write returns nothing, so its refusal shows only when the write that follows
        // finds no file open.
        CallBuiltin("file_open_write", {name.c_str()});
        CallBuiltin("file_write_string", {"x"});
        ExpectError("File not opened for writing.");
    }
    qmtest::WriteFile(m_prog + "src.txt", "data");
    EXPECT_EQ(CallBuiltinReal("file_copy", {"src.txt", (m_outside + "d.txt").c_str()}), -1);
    CallBuiltin("directory_create", {(m_outside + "dir").c_str()});
    qmtest::WriteFile(m_outside + "secret.txt", "secret");
    // The link is refused for reading too, and file_delete through it leaves the outside file
    // whole.
    EXPECT_EQ(CallBuiltinReal("file_text_open_read", {"link/secret.txt"}), -1);
    CallBuiltin("file_delete", {"link/secret.txt"});
    EXPECT_EQ(Read(m_outside + "secret.txt"), "secret");
    std::vector<std::string> left;
    // Only the names the refused calls would have made are checked, because secret.txt was put
    // there by the test itself.
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "dir"}) {
        if (Exists(m_outside + name)) left.push_back(name);
    }
    // gtest streams the message only when the expectation fails, so left.front() is read only when
    // left has an entry.
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(FileBuiltinsTest, FindMatchesWildcardsWithoutCaseInNameOrder) {
    // All the files are empty; only their names, the read-only mode bits and the dir.txt folder
    // matter to the search.
    for (const char* name : {"b.txt", "a.txt", "C.TXT", "noext", ".hidden.txt", "locked.txt"})
        qmtest::WriteFile(m_save + name, "");
    // Read-only by its mode bits, whoever runs the game (root may write it all the same).
    ASSERT_EQ(chmod((m_save + "locked.txt").c_str(), 0444), 0);
    qmtest::WriteFile(m_prog + "a.txt", "");  // also in the program folder: named once
    qmtest::WriteFile(m_prog + "p.txt", "");
    // dir.txt is a folder whose name fits "*.txt", so it shows which masks let folders through.
    ASSERT_TRUE(CreateDirectoryTree((m_save + "dir.txt").c_str()));
    struct Case {
        const char* mask;
        double attributes;
        std::vector<std::string> names;
    };
    // Folders only with the folder bit; other entries with 0, with exactly the
    // folder bit, or when they carry one of the bits asked for.
    const Case cases[] = {
        {"*.txt", 0, {".hidden.txt", "C.TXT", "a.txt", "b.txt", "locked.txt", "p.txt"}},
        {"?.TxT", 0, {"C.TXT", "a.txt", "b.txt", "p.txt"}},
        {"*.*", 0, {".hidden.txt", "C.TXT", "a.txt", "b.txt", "locked.txt", "noext", "p.txt"}},
        {"*.txt", 0x02, {".hidden.txt"}},
        {"*.txt", 0x01, {"locked.txt"}},
        {"*.txt", 0x03, {".hidden.txt", "locked.txt"}},
        {"*.txt", 0x04, {}},
        {"*.txt", 0x10, {".hidden.txt", "C.TXT", "a.txt", "b.txt", "dir.txt", "locked.txt", "p.txt"}},
        {"*.txt", 0x12, {".hidden.txt", "dir.txt"}},
        {"b*", 0, {"b.txt"}},
        {"*.png", 0, {}},
        // Attributes that are no number truncate to the indefinite integer,
        // whose bits name no attribute: nothing matches.
        {"*.txt", std::nan(""), {}},
        {"*.txt", -1e300, {}},
    };
    // Worked through 0x12: it is not exactly the folder bit, so a plain file needs one of its
    // bits, and only .hidden.txt has 0x02; the folder bit lets dir.txt in. Names come in byte
    // order, so '.' sorts before 'C' and 'C' before 'a'.
    for (const Case& c : cases) {
        std::vector<std::string> found;
        std::string name = CallBuiltinText("file_find_first", {c.mask, c.attributes});
        // The loop stops at the first "", which is how the search marks the end of its listing.
        while (!name.empty()) {
            found.push_back(name);
            name = CallBuiltinText("file_find_next");
        }
        EXPECT_EQ(found, c.names) << c.mask << " " << c.attributes;
        // After the end, file_find_next goes on answering "" rather than starting over.
        EXPECT_EQ(CallBuiltinText("file_find_next"), "") << c.mask;
        CallBuiltin("file_find_close");
    }
    // Once the search is closed, file_find_next answers "" as well.
    EXPECT_EQ(CallBuiltinText("file_find_next"), "");
    // file_attributes reads the same read-only bit the search used: locked.txt has it and b.txt
    // does not.
    EXPECT_EQ(CallBuiltinReal("file_attributes", {"locked.txt", 0x01}), 1);
    EXPECT_EQ(CallBuiltinReal("file_attributes", {"b.txt", 0x01}), 0);
    qmtest::WriteFile(m_save + "dir.txt/in.dat", "");
    // A backslash in the mask separates folders, and the answer is the bare name "in.dat" without
    // the dir.txt part.
    EXPECT_EQ(CallBuiltinText("file_find_first", {"dir.txt\\*.dat", 0}), "in.dat");
    // Many stars against a long name: answered, not searched through every split.
    const std::string longName(120, 'a');
    qmtest::WriteFile(m_save + longName, "");
    // The mask ends in b, which a name made only of the letter a lacks, so no split of the stars
    // can match; the next mask ends in a star and does match.
    EXPECT_EQ(CallBuiltinText("file_find_first", {"*a*a*a*a*a*a*a*a*a*a*b", 0}), "");
    EXPECT_EQ(CallBuiltinText("file_find_first", {"*a*a*a*a*a*a*a*a*a*a*", 0}), longName);
    // Letters match without regard to case, so A matches a, and ? takes exactly one character.
    EXPECT_EQ(CallBuiltinText("file_find_first", {"**A?**A", 0}), longName);
}

TEST_F(FileBuiltinsTest, FileNamesAreTakenApartAsText) {
    struct Case {
        const char* function;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"filename_name", "c:\\a/b\\f.txt", "f.txt"},
        {"filename_path", "c:\\a/b\\f.txt", "c:\\a/b\\"},
        {"filename_dir", "c:\\a/b\\f.txt", "c:\\a/b"},
        {"filename_dir", "f.txt", ""},
        {"filename_drive", "c:\\a\\f.txt", "c:"},
        {"filename_ext", "a.b\\f.tar.gz", ".gz"},
        {"filename_ext", "a.b\\f", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CallBuiltinText(c.function, {c.name}), c.expected) << c.function << c.name;
    struct Change {
        const char* name;
        const char* ext;
        const char* expected;
    };
    const Change changes[] = {
        {"a\\b.txt", ".dat", "a\\b.dat"}, {"a\\b", "dat", "a\\b.dat"}, {"a\\b", ".dat", "a\\b..dat"},
        {"d.x\\b", ".dat", "d.dat"},      {"", ".dat", ""},           {"a", "", ""},
    };
    // filename_change_ext cuts at the last dot anywhere, even one in a folder name, so "d.x\b"
    // keeps "d" and gains ".dat"; with no dot it adds "." before the extension as given, so ".dat"
    // makes "a\b..dat"; an empty name or an empty extension answers "".
    for (const Change& c : changes)
        EXPECT_EQ(CallBuiltinText("filename_change_ext", {c.name, c.ext}), c.expected) << c.name << c.ext;
    // The variable is set through m_env, and a name that is not set answers "".
    m_env.Set("QM_FILE_TEST_VARIABLE", "value");
    EXPECT_EQ(CallBuiltinText("environment_get_variable", {"QM_FILE_TEST_VARIABLE"}), "value");
    EXPECT_EQ(CallBuiltinText("environment_get_variable", {"QM_FILE_TEST_UNSET"}), "");
}

TEST_F(FileBuiltinsTest, IniValuesReachTheFileAtCloseOrAtGameEnd) {
    // Before any ini_open, a read and a change each report their own error.
    CallBuiltin("ini_read_string", {"s", "k", "d"});
    ExpectError("Trying to read from undefined INI file");
    CallBuiltin("ini_key_delete", {"s", "k"});
    ExpectError("Trying to change undefined INI file");

    CallBuiltin("ini_open", {"cfg/settings.ini"});
    // Values stay in memory until ini_close; a real is kept as text with six decimals and reads
    // back as "1.500000".
    CallBuiltin("ini_write_real", {"s", "k", 1.5});
    CallBuiltin("ini_write_string", {"s", "name", "Ann"});
    EXPECT_EQ(CallBuiltinText("ini_read_string", {"s", "k", ""}), "1.500000");
    EXPECT_EQ(CallBuiltinReal("ini_read_real", {"s", "k", 0}), 1.5);
    // A text default is read as a number from its leading digits, so "7abc" gives 7 and "" gives
    // 0; a real default comes back unchanged.
    EXPECT_EQ(CallBuiltinReal("ini_read_real", {"s", "x", "7abc"}), 7);
    EXPECT_EQ(CallBuiltinReal("ini_read_real", {"s", "x", ""}), 0);
    EXPECT_EQ(CallBuiltinReal("ini_read_real", {"s", "x", 2.5}), 2.5);
    EXPECT_EQ(CallBuiltinText("ini_read_string", {"s", "x", "dflt"}), "dflt");
    EXPECT_EQ(CallBuiltinReal("ini_key_exists", {"s", "name"}), 1);
    // Section names are compared with case, so "S" is not the "s" just written.
    EXPECT_EQ(CallBuiltinReal("ini_section_exists", {"S"}), 0);
    CallBuiltin("ini_write_real", {"s", "k", "text"});
    ExpectError("Wrong argument types for ini_write_real");
    CallBuiltin("ini_read_string", {"s", "k", 3});
    ExpectError("ini_read_string wrong type of arguments");
    EXPECT_FALSE(Exists(m_save + "cfg/settings.ini"));  // nothing written before the close
    CallBuiltin("ini_close");
    // On close the file is written with CR LF line ends, and the cfg/ folder is made for it.
    EXPECT_NE(Read(m_save + "cfg/settings.ini").find("k=1.500000\r\n"), std::string::npos);

    CallBuiltin("ini_open", {"cfg/settings.ini"});
    // Reopening reads the saved file back, so this delete removes a key that exists only on disk.
    CallBuiltin("ini_key_delete", {"s", "k"});
    CallBuiltin("ini_write_string", {"t", "left", "open"});
    File_CloseBinaryFiles();  // the game ends with the file still open
    // File_CloseBinaryFiles also writes out the ini file that was still open, with both the delete
    // and the new section applied.
    std::string text = Read(m_save + "cfg/settings.ini");
    EXPECT_EQ(text.find("k="), std::string::npos);
    EXPECT_NE(text.find("left=open"), std::string::npos);
}

TEST_F(FileBuiltinsTest, TheRegistryKeepsNamedValuesForTheRun) {
    // Registry names match without regard to case: "Player" is read back as "PLAYER" and "player",
    // and "score" as "Score".
    CallBuiltin("registry_write_string", {"Player", "Ann"});
    CallBuiltin("registry_write_real", {"score", 12.5});
    CallBuiltin("registry_write_string", {"third", "3"});
    EXPECT_EQ(CallBuiltinText("registry_read_string", {"PLAYER"}), "Ann");
    // A real is stored as text with six decimals, and the text "3" reads back as the real 3.
    EXPECT_EQ(CallBuiltinText("registry_read_string", {"score"}), "12.500000");
    EXPECT_EQ(CallBuiltinReal("registry_read_real", {"Score"}), 12.5);
    EXPECT_EQ(CallBuiltinReal("registry_read_real", {"third"}), 3);
    EXPECT_EQ(CallBuiltinReal("registry_exists", {"third"}), 1);
    EXPECT_EQ(CallBuiltinReal("registry_exists", {"fourth"}), 0);
    // A name never written answers "", and registry_exists answers 0 for it.
    EXPECT_EQ(CallBuiltinText("registry_read_string", {"fourth"}), "");
    CallBuiltin("registry_write_string_ext", {"Software\\x", "Player", "Bob"});
    // A value written with an _ext form and a key path does not come back from the matching _ext
    // read, and it leaves the plain "Player" value as it was.
    EXPECT_EQ(CallBuiltinText("registry_read_string_ext", {"Software\\x", "Player"}), "");
    EXPECT_EQ(CallBuiltinText("registry_read_string", {"player"}), "Ann");
}

}  // namespace
