#pragma once
// The game header chunk (GEN8, or the older GEN7 and GENL): the header
// version that every other reader consults, the ids to continue from, the
// window and the room order.  Words are u32 little-endian:
//
//   word 0   byte 0 flags (bit 0 clear: debug_mode reads 1), byte 1 header version
//   word 1   offset of the display name          word 2  offset of the configuration name
//   word 3   last instance id                    word 4  last tile id
//   word 5   game id                             words 6-9 kept, not read
//   word 10  offset of the game name (names the save folder)
//   words 15-17 window width, height, flags (header version 8 and above)
//   word 25  version 10: offset of the window caption (above 10 the word is
//            the room-order count, so only version 10 has a caption)
//   room order: count then entries; count at word 9 (version 7 and below),
//   word 25 (8, 9, above 10) or word 26 (10)
#include <cstdint>

#include "resources/game_file.h"

// Window flag bit that sets the restricted-platform flag like "-steam".
constexpr uint32_t kWindowFlagRestricted = 1u << 12;

struct GameHeaderInfo {
    bool present = false;          // a header chunk was read
    uint32_t headerOffset = 0;     // file offset of the header's data
    uint8_t flags = 0;             // byte 0
    int version = 0;               // byte 1: the header version
    const char* displayName = "";  // in the block
    const char* configName = "";   // in the block
    const char* gameName = "";     // in the block, as stored
    const char* caption = nullptr; // header version 10, else null
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    int32_t gameId = 0;
    uint32_t kept[4] = {};         // words 6 to 9
    int32_t windowWidth = 0;       // header version 8 and above, else 0
    int32_t windowHeight = 0;
    uint32_t windowFlags = 0;
    bool restrictedPlatform = false;  // bit 12 of the window flags
};

// The header as the passes read it.
const GameHeaderInfo& Game_Header();
// The header version (byte 1); 0 before any header was read.
int Game_HeaderVersion();
// The save folder's name that pass 1 handed to the file layer
// (LoadSave_SetGameName): the game name without path separators and "..";
// "" before a header was read.
const char* Game_SaveFolderName();
// Forgets the header (Wad_Free).
void Game_HeaderReset();

// Pass 1: checks the header, reads its names and the window fields.
bool Game_HeaderPass1(const WadChunk& chunk);
// Pass 2: the header reader (ids, window, room order).
bool GEN8_Load(const WadChunk& chunk);
