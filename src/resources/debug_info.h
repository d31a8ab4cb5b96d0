#pragma once
// The debug-information file: a game whose code is precompiled may ship
// GAME.zzdebug beside GAME.win.  It is a container like the game file
// (magic, length of the rest, chunks {id, size, data}; offsets are offsets
// into this file) with three chunks:
//   STRG  an offset list of string records
//   DBGI  an offset list; entry i belongs to code entry i: u32 pair count p,
//         then p pairs of u32 (VM code position, source position)
//   SCPT  an offset list; entry i belongs to code entry i: one word, the
//         offset of that entry's source text
// Any other chunk is logged and ignored.  The block stays for the whole run;
// nothing in it is trusted: every entry is checked when it is read, and an
// index beyond a list (a list shorter than CODE) simply has no debug data.
#include <cstddef>
#include <cstdint>

// Takes the block (a memory-manager block of `length` bytes, freed by
// Debug_Free), walks its chunks and keeps the DBGI and SCPT lists.  Always
// true; a damaged file leaves what it could not read without debug data.
bool Debug_Load(uint8_t* block, uint32_t length);
// The debug file of a game file: the path with its extension (the part from
// the last "." of the file name on) replaced by ".zzdebug".  False when the
// file name has no "." or the result does not fit.
bool Debug_PathFor(const char* gamePath, char* out, size_t size);
// Reads the debug file beside the game file when there is one.
void Debug_ReadBeside(const char* gamePath);
// Frees the block; both tables are empty afterwards.
void Debug_Free();

// The pairs of code entry `index` and their size in bytes (8 per pair);
// null (and 0) when there is no debug data for it.  A DBGI entry with no
// pairs gives a non-null pointer and 0 bytes.
uint8_t* Debug_Pairs(int32_t index, int32_t* bytes);
// The source text of code entry `index`; null when there is none.
const char* Debug_SourceText(int32_t index);
