#include "world/saved_game.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/console.h"
#include "foundation/confined_file.h"
#include "foundation/file_system.h"
#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "platform/replace_file.h"
#include "resources/game_header.h"
#include "script/error_report.h"
#include "script/script_value.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "world/game_flow.h"
#include "world/game_room.h"
#include "world/instance_table.h"
#include "world/main_loop.h"
#include "world/room.h"
#include "world/room_draw.h"
#include "world/room_table.h"

namespace {

// Fixed parts of the records, in bytes (integers and booleans 4, reals 8).
// A background layer: 2 booleans, index, x, y, 2 booleans, 4 reals, blend, alpha.
constexpr int32_t kBackgroundBytes = 4 + 4 + 4 + 8 + 8 + 4 + 4 + 4 * 8 + 4 + 8;
// A view: visible, 8 integers, angle, 5 integers.
constexpr int32_t kViewBytes = 4 + 8 * 4 + 8 + 5 * 4;
// A tile: x, y, 5 integers, depth, id, 2 scales, blend, alpha, visible.
constexpr int32_t kTileBytes = 8 + 8 + 5 * 4 + 8 + 4 + 8 + 8 + 4 + 8 + 4;
// An instance up to its (always empty) string: id, sprite, 6 image reals,
// blend, mask, depth, precise, 13 position and motion reals, the box, 3
// flags, object, 12 alarms, 2 flags, path index, 5 path reals, end action,
// path anchor, timeline index, 2 timeline reals, 2 timeline flags.
constexpr int32_t kInstanceFixedBytes = 4 + 4 + 6 * 8 + 4 + 4 + 8 + 4 + 13 * 8 + 4 * 4 + 3 * 4 + 4 + 12 * 4 + 2 * 4 +
                                        4 + 5 * 8 + 4 + 2 * 8 + 4 + 2 * 8 + 2 * 4;
// The least an instance takes: its fixed part, the string's length and a
// variable list's version and count.
constexpr int32_t kInstanceMinBytes = kInstanceFixedBytes + 4 + 8;
// A value: kind, real, string length.
constexpr int32_t kValueMinBytes = 4 + 8 + 4;
// A variable: id, value, and a row count (or the flat form's size).
constexpr int32_t kVariableMinBytes = 4 + kValueMinBytes + 4;
static_assert(kInstanceFixedBytes == 360, "the instance record's fixed part");

// Walks a saved game's bytes without building anything: every count and
// length is held against the bytes left, and the first fault names itself.
class SaveChecker {
public:
    SaveChecker(const uint8_t* bytes, int32_t size) : m_at(bytes), m_left(size) {}

    bool Failed() const { return !m_why.empty(); }
    const std::string& Why() const { return m_why; }
    int32_t Left() const { return m_left; }

    void Fail(const std::string& why) {
        if (m_why.empty()) m_why = why;
        m_left = 0;
    }
    // The faults' texts are built only when a fault is met: a whole save
    // passes through these walks, and the check is part of every load.
    [[gnu::cold, gnu::noinline]] void FailEnds(const char* what) {
        Fail(std::string("the file ends inside ") + what);
    }
    // before + what + after + the number.
    [[gnu::cold, gnu::noinline]] void FailNumber(const char* before, const char* what, const char* after,
                                                 int32_t number) {
        Fail(std::string(before) + what + after + std::to_string(number));
    }
    [[gnu::cold, gnu::noinline]] void FailPastEnd(const char* kind, const char* what, int32_t number) {
        Fail(std::string(kind) + what + " (" + std::to_string(number) + ") points past the end of the file");
    }
    void Skip(int64_t n, const char* what) {
        if (Failed()) return;
        if (n < 0 || n > m_left) return FailEnds(what);
        m_at += n;
        m_left -= static_cast<int32_t>(n);
    }
    int32_t Int(const char* what) {
        if (m_left < 4) {
            if (!Failed()) FailEnds(what);
            return 0;
        }
        int32_t value = static_cast<int32_t>(stream_le::Get32(m_at));
        m_at += 4;
        m_left -= 4;
        return value;
    }
    // A count of records of at least `each` bytes; -1 (and the fault) when
    // it is negative or more than the bytes left can hold.
    int32_t Count(int32_t each, const char* what) {
        int32_t count = Int(what);
        if (Failed()) return -1;
        if (count < 0 || count > m_left / each) {
            FailPastEnd("the count of ", what, count);
            return -1;
        }
        return count;
    }
    void String(const char* what) {
        int32_t length = Int(what);
        if (Failed()) return;
        if (length < 0 || length > m_left)
            return FailPastEnd("the length of ", what, length);
        Skip(length, what);
    }
    void Value(const char* what) {
        int32_t kind = Int(what);
        if (Failed()) return;
        if (kind != VALUE_REAL && kind != VALUE_STRING)
            return FailNumber("a value of ", what, " has the unknown kind ", kind);
        Skip(8, what);
        String(what);
    }
    void VariableList(const char* what) {
        int32_t version = Int(what);
        if (Failed()) return;
        if (version != kVariableListVersion && version != kVariableListVersionOld && version != kVariableListVersionFlat)
            return FailNumber("the ", what, " have the unknown version ", version);
        int32_t count = Count(kVariableMinBytes, what);
        for (int32_t i = 0; i < count && !Failed(); ++i) {
            int32_t id = Int(what);
            if (id < 0) return FailNumber("a variable of ", what, " has the id ", id);
            Value(what);
            if (version == kVariableListVersionFlat) {
                FlatRows(what);
                continue;
            }
            int32_t rows = Count(4, what);
            for (int32_t r = 0; r < rows && !Failed(); ++r) {
                int32_t cells = Count(kValueMinBytes, what);
                for (int32_t c = 0; c < cells && !Failed(); ++c) Value(what);
            }
        }
    }
    void Instance(const char* what) {
        Skip(kInstanceFixedBytes, what);
        String(what);
        VariableList("the instance variables");
    }
    void Room() {
        int32_t version = Int("a room state");
        if (Failed()) return;
        if (version != kRoomStateVersion)
            return Fail("a room state has the unknown version " + std::to_string(version));
        String("the room caption");
        Skip(3 * 4 + 4 + 4 + 4, "a room state");
        String("the room creation code");
        Skip(static_cast<int64_t>(Count(kBackgroundBytes, "background layers")) * kBackgroundBytes, "a background layer");
        Skip(4, "a room state");
        Skip(static_cast<int64_t>(Count(kViewBytes, "views")) * kViewBytes, "a view");
        for (int list = 0; list < 2 && !Failed(); ++list) {
            int32_t count = Count(kInstanceMinBytes, "instances");
            for (int32_t i = 0; i < count && !Failed(); ++i) Instance("an instance");
        }
        Skip(static_cast<int64_t>(Count(kTileBytes, "tiles")) * kTileBytes, "a tile");
    }

private:
    // Version 441: one size s; s / 32000 rows of s mod 32000 cells each.
    void FlatRows(const char* what) {
        int32_t size = Int(what);
        if (Failed() || size < kArrayRowWidth) return;
        int64_t rows = size / kArrayRowWidth;
        int64_t cells = rows * (size - rows * kArrayRowWidth);
        if (cells > m_left / kValueMinBytes)
            return Fail(std::string("an array of ") + what + " points past the end of the file");
        for (int64_t c = 0; c < cells && !Failed(); ++c) Value(what);
    }

    const uint8_t* m_at;
    int32_t m_left;
    std::string m_why;
};

// Rounds a run value to the i32 the file keeps.
int32_t FileInt(double value) {
    if (!(std::fabs(value) < 2147483648.0)) return 0;
    return static_cast<int32_t>(std::nearbyint(value));
}

// The block the last save was built in (memory manager), kept for the next:
// a big game's save is not copied over and over while its stream grows, and
// the fresh pages of a new block (as many as the save has bytes) are not
// faulted in again at every save.
uint8_t* g_saveBlock = nullptr;
int32_t g_saveBlockSize = 0;

// Holds the console's flushing for a scope: a load writes a line for every
// variable it reads.
class ConsoleBurst {
public:
    ConsoleBurst() { TConsole::HoldFlush(true); }
    ~ConsoleBurst() { TConsole::HoldFlush(false); }
    ConsoleBurst(const ConsoleBurst&) = delete;
    ConsoleBurst& operator=(const ConsoleBurst&) = delete;
};

// Loads and saves run between steps, where no action is running to name.
void Report(const std::string& text) { Error_Show(text.c_str(), false); }

}  // namespace

void SavedGame_Write(CStream* stream) {
    stream->WriteInteger(kSavedGameVersion);
    stream->WriteInteger(Game_Header().gameId);
    stream->WriteInteger(Run_CurrentRoomIndex());
    stream->WriteInteger(g_RunValues.transitionKind);
    stream->WriteInteger(FileInt(g_RunValues.score));
    stream->WriteInteger(FileInt(g_RunValues.lives));
    stream->WriteReal(g_RunValues.health);
    stream->WriteInteger(g_RunValues.cursorSprite);
    stream->WriteInteger(g_StepCounter);
    stream->WriteBoolean(g_DrawFlag ? 1 : 0);
    Variable_Global_Save(stream);
    int32_t count = Run_RoomStateCount();
    stream->WriteInteger(count);
    for (int32_t i = 0; i < count; ++i) {
        CRoom* room = Run_RoomState(i);
        stream->WriteBoolean(room != nullptr ? 1 : 0);
        if (room != nullptr) room->SaveToStream(stream);
    }
    stream->WriteInteger(Instance_GetLastId());
    stream->WriteInteger(Tile_GetLastId());
}

std::string SavedGame_Check(const uint8_t* bytes, int32_t size) {
    SaveChecker check(bytes, size);
    int32_t version = check.Int("the header");
    if (!check.Failed() && version != kSavedGameVersion) return kSavedGameOtherVersion;
    int32_t gameId = check.Int("the header");
    if (!check.Failed() && gameId != Game_Header().gameId) return kSavedGameOtherGame;
    int32_t current = check.Int("the header");
    // transition_kind, score, lives; health; cursor_sprite, the step counter, the draw flag.
    check.Skip(3 * 4 + 8 + 3 * 4, "the header");
    if (check.Int("the global variables") != kGlobalsVersion && !check.Failed())
        check.Fail("the global variables have an unknown version");
    check.VariableList("the global variables");
    check.Skip(static_cast<int64_t>(check.Count(4, "global declarations")) * 4, "the global declarations");
    int32_t rooms = check.Count(4, "rooms");
    bool currentPresent = false;
    for (int32_t i = 0; i < rooms && !check.Failed(); ++i) {
        if (check.Int("a room's presence") == 0) continue;
        if (i == current) currentPresent = true;
        check.Room();
    }
    check.Skip(8, "the last ids");
    if (!check.Failed() && !currentPresent)
        check.Fail("the current room " + std::to_string(current) + " has no saved state");
    // The game goes on in the current room: one the game does not have
    // would leave it running nowhere.
    if (!check.Failed() && Room_Data(current) == nullptr)
        check.Fail("the current room " + std::to_string(current) + " is not a room of this game");
    if (!check.Failed()) return "";
    return "Cannot load game: the save file is damaged (" + check.Why() + ").";
}

namespace {

// Reports the outcome of a save finished in the background, if it failed.
void CollectBackgroundSave() {
    std::string path, why;
    bool ok = true;
    if (Platform_ReplaceFileTakeResult(&path, &ok, &why) && !ok)
        Report("Cannot save game to " + path + ": " + why + ".");
}

// Builds the saved game in the kept block; its bytes are the block's first
// `*size`.  A save still being written from the block is waited for first.
uint8_t* BuildSave(int32_t* size) {
    Platform_ReplaceFileWait();
    CollectBackgroundSave();
    if (g_saveBlock == nullptr) {
        g_saveBlockSize = kSavedGameInitialCapacity;
        g_saveBlock = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(g_saveBlockSize)));
    }
    // The stream writes into the kept block as a view; only what it writes
    // (up to its position) goes to the file, so what the block held before
    // does not matter.  Growing turns the view into a block of its own,
    // which is kept instead.
    CStream stream;
    stream.Attach(g_saveBlock, g_saveBlockSize);
    stream.SetNotOwned(true);
    SavedGame_Write(&stream);
    if (stream.GetBuffer() != g_saveBlock) {
        MEM_FREE(g_saveBlock);
        g_saveBlock = stream.GetBuffer();
        g_saveBlockSize = stream.GetSize();
        stream.SetNotOwned(true);
    }
    *size = stream.GetPosition();
    return g_saveBlock;
}

bool ReportSaveFailure(const char* path, std::string why) {
    if (why.empty()) why = "cannot make its folder";
    Report(std::string("Cannot save game to ") + path + ": " + why + ".");
    return false;
}

}  // namespace

bool Command_SaveGame(const char* path) {
    int32_t size = 0;
    uint8_t* bytes = BuildSave(&size);
    std::string why;
    if (File_CreateParentDirectories(path) && Platform_ReplaceFile(path, bytes, size, &why)) return true;
    return ReportSaveFailure(path, why);
}

bool Command_LoadGame(const char* path) {
    if (path == nullptr || !FileExists(path)) return false;
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadWholeFile(path, &size);
    if (bytes == nullptr) {
        Report(std::string("Cannot load game: unable to read ") + path + ".");
        return false;
    }
    std::string refusal = SavedGame_Check(bytes, size);
    if (!refusal.empty()) {
        MEM_FREE(bytes);
        Report(refusal);
        return false;
    }
    // The file is whole: from here on every read below finds what it expects.
    ConsoleBurst burst;
    CStream stream;
    stream.Attach(bytes, size);
    stream.ReadInteger();  // version
    stream.ReadInteger();  // game id
    int32_t current = stream.ReadInteger();
    stream.ReadInteger();  // transition_kind: a loaded game starts without one
    g_RunValues.transitionKind = 0;
    g_RunValues.score = stream.ReadInteger();
    g_RunValues.lives = stream.ReadInteger();
    g_RunValues.health = stream.ReadReal();
    g_RunValues.cursorSprite = stream.ReadInteger();
    g_StepCounter = stream.ReadInteger();
    g_DrawFlag = stream.ReadBoolean();
    // The saved globals replace the running ones: a global made after the
    // save must not survive the load.
    Variable_Globals()->Clear();
    Variable_Global_Load(&stream);
    GameRoom_FreeStates();
    int32_t count = stream.ReadInteger();
    std::vector<CRoom*> states(static_cast<size_t>(count), nullptr);
    for (int32_t i = 0; i < count; ++i) {
        if (!stream.ReadBoolean()) continue;
        states[i] = new CRoom();
        states[i]->LoadFromStream(&stream, false);
    }
    Instance_SetLastId(stream.ReadInteger());
    Tile_SetLastId(stream.ReadInteger());
    GameRoom_InstallStates(states.data(), count, current);
    if (g_RunRoom != nullptr) Room_SetWindowSize(g_RunRoom);
    return true;
}

void SavedGame_Save(const char* path) {
    int32_t size = 0;
    uint8_t* bytes = BuildSave(&size);
    // The game goes on while the disk takes the bytes: everything that reads
    // or writes files waits for them first.
    if (File_CreateParentDirectories(path))
        Platform_ReplaceFileStart(path, bytes, size);
    else
        ReportSaveFailure(path, "");
}

// A save that failed in the background is reported at the end of the frame
// after it finished.
void SavedGame_CollectBackgroundSave() { CollectBackgroundSave(); }
