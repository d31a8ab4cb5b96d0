#pragma once
// Where the two passes over the game data file hand each chunk.
//
// The walk and its checks live in game_file.cpp; the records inside most
// chunks belong to the modules that own them (sounds, sprites, scripts,
// objects, rooms, code linking...).  Each hook below is the one place that
// calls such a module's reader, so the walk knows none of them.  Every hook
// but the fonts' also keeps the last chunk of its id (Wad_KeptChunk), for
// looking at a loaded file afterwards.  Every chunk handed to a hook has already had its leading
// offset list checked when the dispatch table says so (Wad_CheckList).
#include <cstdint>

#include "resources/game_file.h"

// The last chunk with this id that a hook received; null when none did.  The
// chunks stay valid while the block lives.
const WadChunk* Wad_KeptChunk(uint32_t id);
// Forgets the kept chunks (Wad_Free).
void Wad_ForgetKeptChunks();

// ---- Pass 1 ----------------------------------------------------------------
// Enters every family of built-in functions into the function table; start-up
// installs its InitQSLFunctions here (null until it does: nothing is entered).
using BuiltinRegistrar = void (*)();
void Wad_SetBuiltinRegistrar(BuiltinRegistrar registrar);
void ChunkHook_RegisterBuiltins();
// CODE: keeps the code table and checks each entry's name (code linking).
bool ChunkHook_Code(const WadChunk& chunk);
// VARI: links every variable occurrence (code linking; Wad_CodeOperand).
bool ChunkHook_Variables(const WadChunk& chunk);

// ---- Pass 2: the Init step of every resource module, in the walk's order ----
void ModuleHook_EmptySounds();
void ModuleHook_EmptySprites();
void ModuleHook_EmptyBackgrounds();
void ModuleHook_EmptyPaths();
void ModuleHook_EmptyScripts();
void ModuleHook_EmptyFonts();
void ModuleHook_EmptyTimelines();
void ModuleHook_EmptyObjects();
void ModuleHook_EmptyRooms();

// ---- Pass 2: the chunk readers ------------------------------------------------
bool ChunkHook_Extensions(const WadChunk& chunk);   // EXTN
bool ChunkHook_Sounds(const WadChunk& chunk);       // SOND (by the options' audio choice)
bool ChunkHook_AudioData(const WadChunk& chunk);    // AUDO
bool ChunkHook_Sprites(const WadChunk& chunk);      // SPRT
bool ChunkHook_Backgrounds(const WadChunk& chunk);  // BGND
bool ChunkHook_Paths(const WadChunk& chunk);        // PATH
bool ChunkHook_Scripts(const WadChunk& chunk);      // SCPT
bool ChunkHook_Fonts(const WadChunk& chunk);        // FONT
bool ChunkHook_Timelines(const WadChunk& chunk);    // TMLN
bool ChunkHook_Triggers(const WadChunk& chunk);     // TRGR
bool ChunkHook_Objects(const WadChunk& chunk);      // OBJT
bool ChunkHook_Rooms(const WadChunk& chunk);        // ROOM
bool ChunkHook_CodeStrings(const WadChunk& chunk);  // CODE: string operands patched
bool ChunkHook_Functions(const WadChunk& chunk);    // FUNC: function occurrences linked
bool ChunkHook_TexturePages(const WadChunk& chunk); // TPAG: the texture-page table
// After the walk, whatever its result: sets the loading screen up.
void ModuleHook_BuildLoadingScreen();
// Makes a texture from one encoded image of TXTR (exactly `length` bytes);
// returns the new texture id, or -1 when it cannot.
int ChunkHook_CreateTexture(const uint8_t* image, uint32_t length, bool flag);
// Around the textures of TXTR: the images that ChunkHook_CreateTexture is
// about to be handed in turn, so that they may be decoded ahead in parallel.
void ChunkHook_BeginTextures(const uint8_t* const* images, const uint32_t* lengths, uint32_t count);
void ChunkHook_EndTextures();
// The same images, handed over before any graphics device exists (start-up
// knows one will): decoding starts now, and ChunkHook_BeginTextures with the
// same images later goes on with what was decoded.
void ChunkHook_DecodeTexturesAhead(const uint8_t* const* images, const uint32_t* lengths, uint32_t count);
// Without a graphics device: the length of the image that was given the
// texture number `textureId` (0 when unknown), so that the reading of TXTR
// can be checked headless.
uint32_t ChunkHook_HeadlessImageLength(int textureId);
