#pragma once
// The game data file: an IFF-style container read whole into one block that
// stays in memory for the whole run.
//
//   offset 0  u32 magic "FORM" (or the same bytes reversed)
//   offset 4  u32 length of the rest of the file (file length - 8)
//   offset 8  chunks: u32 id, u32 size, size bytes of data, no padding
//
// Every pointer-like field inside a chunk is a 32-bit byte offset from the
// first byte of the file (0 = none).  A 64-bit address does not fit in such a
// field, so the offsets stay in the block as they are and every reader
// resolves them through the accessors below, which check each offset and
// size against the block before anything is read.  The file is untrusted
// input: a damaged one makes the load fail with a message, never a read
// outside the block.
//
// Start-up uses it in this order:
//   Wad_ReadGameFile(path)          read the file whole (logs "IFF wad found\n")
//   Code_LoadFromWad(block, length) pass 1: strings, header, code, variables
//   Wad_DecodeTexturesAhead()       texture images start decoding meanwhile
//   ... window, graphics ...
//   LoadGameData()                  pass 2: every chunk to its reader
// Each returns false on a damaged file; Wad_LastError() then holds the reason,
// which has already gone to the debug console.
#include <cstddef>
#include <cstdint>

// A chunk id: the little-endian word of its four characters ("GEN8" is 0x384E4547).
constexpr uint32_t Wad_ChunkId(const char (&name)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(name[3])) << 24;
}

// The data-format versions that the resource built-ins choose by.
constexpr int kWadFormatOld = 700;  // a GEN7 or GENL header
constexpr int kWadFormatNew = 800;  // any header seen by pass 1, and GEN8

// One chunk of the block.
struct WadChunk {
    uint32_t id = 0;
    uint32_t offset = 0;  // file offset of the chunk's data
    uint32_t size = 0;    // bytes of data

    // True when [at, at + bytes) lies inside this chunk's data.
    bool Contains(uint32_t at, uint64_t bytes) const;
};

// A counted offset list (u32 count, then count u32 file offsets, 0 = empty slot)
// whose slots were checked to point inside the chunk that holds the list.
struct WadList {
    uint32_t count = 0;
    uint32_t first = 0;  // file offset of slot 0
};

// ---- The block -------------------------------------------------------------

// Reads the file whole into a new block and keeps it (freeing any earlier one);
// the block is the file mapped privately when it can be, so that nothing is
// copied and writes into the block never reach the file.
// Logs "Reading File %s\n", "Loaded File %s\n" and, when the magic is "FORM"
// either way round, "IFF wad found\n".  False when the file cannot be read.
bool Wad_ReadGameFile(const char* path);
// Makes `block` (length bytes) the game data block.  The loader never frees a
// block given this way; the caller keeps it alive while the game runs.
void Wad_UseBlock(uint8_t* block, uint32_t length);
// Frees the block (when the loader read it), forgets every address into it
// and resets the loader state; the end of the run.
void Wad_Free();
// Starts decoding the TXTR chunk's images on worker threads, before the
// graphics device exists, for the textures that pass 2 will make.  Nothing
// is checked or reported here (pass 2 does that); a TXTR chunk that is not
// whole is left to it.
void Wad_DecodeTexturesAhead();

uint8_t* Wad_Block();
uint32_t Wad_Length();
// The length plus 128 that the graphics layer reads.
uint32_t Wad_LengthForGraphics();
// 800 after pass 1 met a header; 700 after pass 2 met GEN7 or GENL.
int Wad_DataFormatVersion();

// ---- Checked access --------------------------------------------------------
// These are the only way to follow an offset.  Each returns null / false for
// offset 0 or for any byte of the request outside the block.

// The address of `bytes` bytes at a file offset.
uint8_t* Wad_At(uint32_t offset, uint64_t bytes);
bool Wad_ReadU32(uint32_t offset, uint32_t* value);
bool Wad_ReadI32(uint32_t offset, int32_t* value);
bool Wad_ReadF32(uint32_t offset, float* value);
// The word at a file offset, 0 when it is outside the block: for the fields
// of an entry whose extent the chunk checks have already made sure of.
uint32_t Wad_U32At(uint32_t offset);
int32_t Wad_I32At(uint32_t offset);
bool Wad_WriteU32(uint32_t offset, uint32_t value);
// The NUL-terminated text that a string field points at (the characters of a
// string record; its u32 length sits in the 4 bytes before).  Null for 0, an
// offset outside the block, or a text whose terminator is not in the block.
const char* Wad_String(uint32_t offset);

// Checks the offset list at the start of `chunk`: the count and its slots fit
// in the chunk, and every non-zero slot points inside the chunk.  This is what
// "relocating" a list means here.  On failure records the error and gives false.
bool Wad_CheckList(const WadChunk& chunk, WadList* list);
// Slot i of a checked list (0 = empty); i must be below the list's count.
uint32_t Wad_ListSlot(const WadList& list, uint32_t index);

// ---- Strings and code kept by pass 1 ---------------------------------------

// The STRG chunk's strings by index; null outside the table.
uint32_t Wad_StringCount();
const char* Wad_StringAt(uint32_t index);
// Set when pass 1 met a non-empty CODE chunk: the script, event, room and
// instance loaders then read code indices instead of source texts.
bool Wad_HasPrecompiledCode();
// The CODE chunk's checked list (count 0 when there is none).
const WadList& Wad_CodeTable();
// The operand word of a VARI or FUNC occurrence (the file offset of an
// instruction word; the operand is the word after it).  Null unless both words
// lie inside the CODE chunk's data: an occurrence chain that leaves the code
// is a damaged file, not something to follow.
uint8_t* Wad_CodeOperand(uint32_t occurrence);
// True when a VARI or FUNC record's occurrence count can be real: every
// occurrence is a distinct 8-byte instruction and operand inside CODE, so a
// larger count could only walk the same places again (and for a very long time).
bool Wad_OccurrenceCountFits(int32_t count);

// ---- The passes ------------------------------------------------------------

// Pass 1 (start-up, before the window): STRG, the header (which enters every
// built-in family), CODE and VARI.  False on a damaged file.
bool Code_LoadFromWad(uint8_t* block, uint32_t length);
// Pass 2: logs "LoadGameData()\n" and runs Wad_ProcessChunks over the block.
bool LoadGameData();
// Pass 2: empties every resource module, then hands every chunk to its reader.
// False on a damaged file, an unknown chunk or a reader's failure; the
// caller then logs "Failed to load the game\n" and does not start the game.
bool Wad_ProcessChunks(uint8_t* block, uint32_t length);
// The TXTR reader: one texture per encoded image (see game_file.cpp).
bool TXTR_Load(const WadChunk& chunk);
// The texture id that TXTR entry `index` became; -1 outside the table.
int Wad_TextureId(uint32_t index);

// ---- Errors ----------------------------------------------------------------

// Why the last pass failed ("" when it did not).
const char* Wad_LastError();
// Records a damaged-file error (printf form): the first error of a pass is
// kept and goes to the debug console.  Always returns false, so that readers
// can `return Wad_Fail(...)`.
bool Wad_Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Forgets the last error (the start of each pass).
void Wad_ClearError();
