// Saved games in the test process: the file a save writes, what a load
// brings back (persistent rooms included), and a table of damaged and
// foreign files, each of which must leave the running game as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/file_system.h"
#include "foundation/stream.h"
#include "platform/replace_file.h"
#include "game_flow_test_game.h"
#include "script/error_report.h"
#include "script/constants.h"
#include "script/fold.h"
#include "script/variable_list.h"
#include "script/instance_lookup.h"
#include "world/saved_game.h"

namespace {

// Each test gets a fresh game fixture plus a temporary folder, m_dir, that holds the save files it
// writes and damages.
class SavedGameTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Freed again in TearDown only after GameFixture::TearDown, the reverse of this order.
        Code_Constant_Init(false);  // `global` is a constant
    }
    void TearDown() override {
        GameFixture::TearDown();
        Code_Constant_Free();
    }
    // Head of the running room's active instance list; the tests compare this pointer before and
    // after a load to see whether instances were replaced.
    CInstance* First() const { return g_RunRoom->Active().head; }
    // Reads global slot 0 of the named variable and returns it as text: a string as it is, a real
    // through std::to_string, so 5 reads back as "5.000000".
    std::string Global(const char* name) {
        ScriptValue value = ScriptValue_Zero();
        int32_t id = Code_Variable_Find(name);
        Variable_Global_GetValue(id, 0, &value);
        std::string text = value.kind == VALUE_STRING ? value.str : std::to_string(value.real);
        ScriptValue_Free(&value);
        return text;
    }
    qmtest::TempDir m_dir;
};

// One instance at 8,9 that sets a global, an instance variable and an array cell, so a save holds
// globals, an instance and its variables.
constexpr char kOneRoom[] = R"({"name": "g",
  "objects": [{"name": "obj_a", "events": [
    {"type": "create", "code": "global.gv = 'kept'; v = 5; list[3] = 'x';"}]}],
  "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_a", "x": 8, "y": 9}]}]})";

// Offsets into the file that the cases below damage.
constexpr size_t kCurrentRoomOffset = 8;
// Where the globals section starts in a save of kOneRoom.
constexpr size_t kGlobalsOffset = 44;
// The first global's kind: after 700, 442, the count and the first id.
constexpr size_t kFirstGlobalKindOffset = kGlobalsOffset + 16;

// A damaged copy of one good save is written over the same path for each case; each load must fail
// with its exact message and leave the moved instance, the global and the globals' size as they
// were.
TEST_F(SavedGameTest, DamagedOrForeignFilesAreRefusedAndChangeNothing) {
    Load(kOneRoom);
    Run(2);
    const std::string path = m_dir.File("slot.sav");
    ASSERT_TRUE(Command_SaveGame(path.c_str()));
    const std::vector<uint8_t> good = qmtest::ReadBytes(path);
    CStream globals;
    // The room count follows the globals section directly, so saving the globals into a stream
    // gives that section's length.
    Variable_Global_Save(&globals);
    const size_t roomCountOffset = kGlobalsOffset + static_cast<size_t>(globals.GetPosition());

    CInstance* running = First();
    // A mark that any load would undo, since the saved instance stands at x 8.
    running->SetPosition(77, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    // A copy of the good save with one 32-bit word replaced at the given offset.
    auto with = [&good](size_t at, uint32_t word) {
        std::vector<uint8_t> bytes = good;
        qmtest::SetU32(bytes, at, word);
        return bytes;
    };
    // The first size bytes of the good save; size must not exceed good.size().
    auto cut = [&good](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    // The one room's state moved to index 1 (index 0 absent), the current room 1.
    auto secondRoom = [&good, roomCountOffset] {
        std::vector<uint8_t> bytes = good;
        qmtest::SetU32(bytes, kCurrentRoomOffset, 1);
        qmtest::SetU32(bytes, roomCountOffset, 2);
        const std::vector<uint8_t> absent = {0, 0, 0, 0};
        // The zero word just after the new count stands for an absent room 0, which pushes the one
        // saved room state to index 1, a room kOneRoom does not have.
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(roomCountOffset + 4), absent.begin(), absent.end());
        return bytes;
    };
    const std::string damaged = "Cannot load game: the save file is damaged (";
    const Case cases[] = {
        {"empty", {}, damaged + "the file ends inside the header)."},
        {"cut in the header", cut(30), damaged + "the file ends inside the header)."},
        {"cut in the globals", cut(kGlobalsOffset + 30),
         damaged + "the count of the global variables (1) points past the end of the file)."},
        {"cut in the declarations", cut(roomCountOffset - 2),
         damaged + "the count of global declarations (10000) points past the end of the file)."},
        {"cut in the room", cut(roomCountOffset + 300),
         damaged + "the count of background layers (8) points past the end of the file)."},
        {"cut in the instance's variables", cut(good.size() - 18),
         damaged + "the count of the instance variables (4) points past the end of the file)."},
        {"cut in the last string", cut(good.size() - 17),
         damaged + "the length of the instance variables (1) points past the end of the file)."},
        {"cut before the last ids", cut(good.size() - 4), damaged + "the file ends inside the last ids)."},
        {"other version", with(0, 541), kSavedGameOtherVersion},
        {"other game", with(4, 12345), kSavedGameOtherGame},
        {"room count past the end", with(roomCountOffset, 0x7FFFFFFF),
         damaged + "the count of rooms (2147483647) points past the end of the file)."},
        {"unknown value kind", with(kFirstGlobalKindOffset, 7),
         damaged + "a value of the global variables has the unknown kind 7)."},
        {"current room without a state", with(kCurrentRoomOffset, 5),
         damaged + "the current room 5 has no saved state)."},
        {"current room not in the game", secondRoom(),
         damaged + "the current room 1 is not a room of this game)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qmtest::WriteBytes(path, c.bytes);
        EXPECT_FALSE(Command_LoadGame(path.c_str()));
        EXPECT_EQ(std::string(Error_Last()), c.message);
        // ASSERT stops the loop at the first replaced instance, since the checks below read
        // through running.
        ASSERT_EQ(First(), running) << "the running instance was not replaced";
        EXPECT_EQ(running->GetX(), 77);
        EXPECT_EQ(Global("gv"), "kept");
        CStream after;
        Variable_Global_Save(&after);
        EXPECT_EQ(after.GetPosition(), globals.GetPosition());
        EXPECT_EQ(Instance_Find(running->GetId()), running);
    }

    // After all refusals the untouched bytes must still load and replace the moved instance with
    // the saved one at x 8.
    qmtest::WriteBytes(path, good);
    ASSERT_TRUE(Command_LoadGame(path.c_str()));
    CInstance* loaded = First();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetX(), 8);
    EXPECT_EQ(Instance_Find(loaded->GetId()), loaded);
    // Both the object's instance list and the room's active list must hold the single loaded
    // instance, with no leftover from before the load.
    EXPECT_EQ(loaded->GetObject()->Instances().Count(), 1) << "only the loaded instance is in its object's list";
    EXPECT_EQ(g_RunRoom->Active().count, 1);
}

// r0 and r1 are persistent; the walker goes on to the next room each step.
constexpr char kRooms[] = R"({"name": "g",
  "objects": [{"name": "obj_walker", "events": [
    {"type": "step", "code": "if (room < 3 && t_count() < 2) t_goto(room + 1);"}]}],
  "rooms": [{"name": "r0", "speed": 1000, "persistent": true, "instances": [{"object": "obj_walker"}]},
            {"name": "r1", "speed": 1000, "persistent": true, "instances": [{"object": "obj_walker"}]},
            {"name": "r2", "speed": 1000, "instances": [{"object": "obj_walker"}]},
            {"name": "r3", "speed": 1000}]})";

// After three steps the walker has gone r0, r1, r2; r0 and r1 are persistent and keep their
// states, and the save is taken while r2 runs.
TEST_F(SavedGameTest, TheCurrentRoomAndThePersistentRoomsLeftComeBack) {
    Load(kRooms);
    Run(3);
    ASSERT_EQ(Run_CurrentRoomIndex(), 2);
    const std::string path = m_dir.File("rooms.sav");
    ASSERT_TRUE(Command_SaveGame(path.c_str()));
    // The instance in r0's kept state, which a load must restore without entering it in the
    // instance table.
    int32_t keptId = Run_RoomState(0)->Active().head->GetId();
    int32_t currentId = First()->GetId();
    EndRoom(false);
    // Leaving for r3 outside any script; r2 is not persistent, so its state is dropped and only
    // the load can bring it back.
    StartRoom(3, false);
    ASSERT_EQ(Run_RoomState(2), nullptr) << "r2 is not persistent";

    ASSERT_TRUE(Command_LoadGame(path.c_str()));
    EXPECT_EQ(Run_CurrentRoomIndex(), 2);
    EXPECT_EQ(Run_RoomStateCount(), 4);
    for (int32_t i : {0, 1, 2}) EXPECT_NE(Run_RoomState(i), nullptr) << i;
    EXPECT_EQ(Run_RoomState(3), nullptr);
    EXPECT_EQ(Run_RoomState(2), g_RunRoom);
    EXPECT_NE(Instance_Find(currentId), nullptr);
    EXPECT_EQ(Instance_Find(keptId), nullptr) << "a kept room's instances wait outside the table";
    EXPECT_EQ(g_RunValues.transitionKind, 0);
}

TEST_F(SavedGameTest, ASaveThatCannotBeWrittenIsReportedAndLeavesNoFile) {
    Load(kOneRoom);
    Run(1);
    std::filesystem::create_directory(m_dir.File("taken"));
    // A path that names a folder cannot be replaced by a file, so the save must fail.
    EXPECT_FALSE(Command_SaveGame(m_dir.File("taken").c_str()));
    // rfind with start 0 equals 0 only when the message begins with the given prefix; the reason
    // after it is not checked.
    EXPECT_EQ(std::string(Error_Last()).rfind("Cannot save game to " + m_dir.File("taken") + ": ", 0), 0u)
        << Error_Last();
    int files = 0;
    // Only the "taken" folder may remain in m_dir.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) files += entry.exists() ? 1 : 0;
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST_F(SavedGameTest, AGameSaveIsWrittenInTheBackgroundAndSeenByTheNextFileAccess) {
    Load(kOneRoom);
    Run(1);
    const std::string direct = m_dir.File("direct.sav"), framed = m_dir.File("framed.sav");
    ASSERT_TRUE(Command_SaveGame(direct.c_str()));
    // Unlike Command_SaveGame, this hands the write to a background writer and returns before the
    // file exists.
    SavedGame_Save(framed.c_str());
    // Any file access waits for the writer: the file is there, whole, and
    // holds the same bytes as a save written at once.
    EXPECT_TRUE(FileExists(framed.c_str()));
    EXPECT_EQ(qmtest::ReadBytes(framed), qmtest::ReadBytes(direct));
    EXPECT_TRUE(Command_LoadGame(framed.c_str()));

    // A failure in the background is reported at the end of a later frame,
    // and leaves no temporary file behind.
    Error_Report_Reset();
    std::filesystem::create_directory(m_dir.File("taken"));
    SavedGame_Save(m_dir.File("taken").c_str());
    Platform_ReplaceFileWait();
    // Waiting for the writer first makes its failure ready, so collecting it here reports it now
    // rather than after some later frame.
    SavedGame_CollectBackgroundSave();
    EXPECT_EQ(std::string(Error_Last()).rfind("Cannot save game to " + m_dir.File("taken") + ": ", 0), 0u)
        << Error_Last();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) files += entry.exists() ? 1 : 0;
    EXPECT_EQ(files, 3) << "the two saves and the folder";
}

}  // namespace
