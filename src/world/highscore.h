#pragma once
// The high-score table: the ten best scores with their names, kept across
// runs in "hiscore.dat" in the save folder.  Cleared when the modules start,
// loaded with the built-in families, saved at shutdown, and changed by the
// highscore_* built-ins.
//
// "hiscore.dat" (little-endian): "HISC", i32 the file's length, then the ten
// rows from the best: i32 name length L, L bytes (no terminator), i32
// score; a row without a name is two zero words.
#include <cstdint>
#include <vector>

constexpr int32_t kHighscoreRows = 10;
// A stored name longer than this ends the reading of a file.
constexpr int32_t kHighscoreMaxNameLength = 256;
constexpr char kHighscoreNobody[] = "<nobody>";
constexpr char kHighscoreFileName[] = "hiscore.dat";

// Every row becomes ("<nobody>", 0).
void Highscore_Clear();
// Row 1..10 takes a copy of the name (an empty text for null) and the score.
void Highscore_SetEntry(int32_t row, const char* name, int32_t score);
// Inserts the pair below every row whose score is not below it; a score no
// higher than row 10's changes nothing.
void Highscore_Add(const char* name, int32_t score);
// The row (1..10) a score would take, or 0 when it earns none.
int32_t Highscore_PlaceFor(int32_t score);
// Score and name of a row 1..10 (0 and null outside, null for a row without a name).
int32_t Highscore_GetValue(int32_t row);
const char* Highscore_GetName(int32_t row);
// The 0-based row the last add filled (-1 before any).
int32_t Highscore_LastInserted();

// The file's bytes for the table, and the table from a file's bytes (the
// reading rules of Highscore_Load).
std::vector<uint8_t> Highscore_ToBytes();
void Highscore_FromBytes(const uint8_t* bytes, int32_t size);
// Read and write "hiscore.dat" in the save folder.  Load leaves the table as
// it is when the file is missing or damaged; Save writes through a temporary
// file and writes nothing when nothing would change.
void Highscore_Load();
void Highscore_Save();
