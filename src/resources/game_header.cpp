#include "resources/game_header.h"

#include "foundation/confined_file.h"
#include "foundation/memory_manager.h"
#include "resources/room_order.h"

namespace {

// Word numbers of the header fields.
constexpr uint32_t kWordDisplayName = 1;
constexpr uint32_t kWordConfigName = 2;
constexpr uint32_t kWordLastInstanceId = 3;
constexpr uint32_t kWordLastTileId = 4;
constexpr uint32_t kWordGameId = 5;
constexpr uint32_t kWordKept = 6;  // four words kept, not read
constexpr uint32_t kWordGameName = 10;
constexpr uint32_t kWordWindowWidth = 15;
constexpr uint32_t kWordWindowHeight = 16;
constexpr uint32_t kWordWindowFlags = 17;
constexpr uint32_t kWordCaption = 25;
// Header versions that gate fields.
constexpr int kVersionWindowFields = 8;  // window width, height and flags
constexpr int kVersionCaption = 10;  // caption at word 25; above 10 that word is the room-order count
// Up to this version word 10 is the first room-order entry, not the game name.
constexpr int kVersionLastWithoutGameName = 7;

GameHeaderInfo g_header;
char* g_saveFolderName = nullptr;  // memory-manager copy of the file layer's safe name

uint32_t WordOffset(const WadChunk& chunk, uint32_t word) { return chunk.offset + 4 * word; }

// Reads header word `word`; a header too short to hold it is damaged.
bool ReadWord(const WadChunk& chunk, uint32_t word, uint32_t* value) {
    uint32_t at = WordOffset(chunk, word);
    if (!chunk.Contains(at, 4) || !Wad_ReadU32(at, value))
        return Wad_Fail("the header (version %d) is too short for word %u", g_header.version, word);
    return true;
}

// A string field: offset 0 is the empty text; any other must name a text
// terminated inside the block.
bool ReadStringField(const WadChunk& chunk, uint32_t word, const char** text) {
    uint32_t offset = 0;
    if (!ReadWord(chunk, word, &offset)) return false;
    if (offset == 0) {
        *text = "";
        return true;
    }
    const char* found = Wad_String(offset);
    if (found == nullptr) return Wad_Fail("header word %u does not point at a string", word);
    *text = found;
    return true;
}

// The game name becomes one folder of the save root: the file layer drops
// path separators and ".." from it (the file is anyone's to edit).
void NameSaveFolder(const char* name) {
    LoadSave_SetGameName(name);
    MEM_FREE(g_saveFolderName);
    g_saveFolderName = LoadSave_SafeFolderName(name);
}

bool ReadVersion(const WadChunk& chunk) {
    const uint8_t* first = Wad_At(chunk.offset, 4);
    if (first == nullptr || chunk.size < 4) return Wad_Fail("the header chunk is too short");
    g_header.flags = first[0];
    g_header.version = first[1];
    g_header.headerOffset = chunk.offset;
    return true;
}

bool ReadWindow(const WadChunk& chunk) {
    if (g_header.version < kVersionWindowFields) return true;
    uint32_t width = 0, height = 0, flags = 0;
    if (!ReadWord(chunk, kWordWindowWidth, &width) || !ReadWord(chunk, kWordWindowHeight, &height) ||
        !ReadWord(chunk, kWordWindowFlags, &flags))
        return false;
    g_header.windowWidth = static_cast<int32_t>(width);
    g_header.windowHeight = static_cast<int32_t>(height);
    g_header.windowFlags = flags;
    return true;
}

bool ReadIntWord(const WadChunk& chunk, uint32_t word, int32_t* value) {
    uint32_t raw = 0;
    if (!ReadWord(chunk, word, &raw)) return false;
    *value = static_cast<int32_t>(raw);
    return true;
}

}  // namespace

const GameHeaderInfo& Game_Header() { return g_header; }
int Game_HeaderVersion() { return g_header.version; }
const char* Game_SaveFolderName() { return g_saveFolderName != nullptr ? g_saveFolderName : ""; }

void Game_HeaderReset() {
    g_header = GameHeaderInfo{};
    MEM_FREE(g_saveFolderName);
    g_saveFolderName = nullptr;
}

bool Game_HeaderPass1(const WadChunk& chunk) {
    if (!ReadVersion(chunk)) return false;
    if (!ReadStringField(chunk, kWordDisplayName, &g_header.displayName) ||
        !ReadStringField(chunk, kWordConfigName, &g_header.configName))
        return false;
    // Old headers keep their room order where the game name lives in newer
    // ones; the room order wins there, and the display name names the folder.
    if (g_header.version > kVersionLastWithoutGameName) {
        if (!ReadStringField(chunk, kWordGameName, &g_header.gameName)) return false;
    } else {
        g_header.gameName = g_header.displayName;
    }
    NameSaveFolder(g_header.gameName);
    if (g_header.version == kVersionCaption && !ReadStringField(chunk, kWordCaption, &g_header.caption)) return false;
    if (!ReadWindow(chunk)) return false;
    g_header.restrictedPlatform = (g_header.windowFlags & kWindowFlagRestricted) != 0;
    g_header.present = true;
    return true;
}

bool GEN8_Load(const WadChunk& chunk) {
    if (!ReadVersion(chunk)) return false;
    if (!ReadIntWord(chunk, kWordGameId, &g_header.gameId)) return false;
    for (uint32_t i = 0; i < 4; ++i)
        if (!ReadWord(chunk, kWordKept + i, &g_header.kept[i])) return false;
    if (!ReadIntWord(chunk, kWordLastInstanceId, &g_header.lastInstanceId) ||
        !ReadIntWord(chunk, kWordLastTileId, &g_header.lastTileId))
        return false;
    if (!ReadWindow(chunk)) return false;
    g_header.present = true;
    return Room_LoadOrder(chunk, g_header.version);
}
