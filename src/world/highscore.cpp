/*
 * Keeps a fixed table of kHighscoreRows score rows in memory and moves it to and from a small
 * binary file. Callers number rows from 1; Highscore_Add inserts by shifting the lower rows down,
 * and the last row drops out. The file holds four magic bytes, a little-endian total length, and
 * then, per row, a length-prefixed name followed by the row's score. Names are copies held by the
 * memory manager. Highscore_Load reads the file into the table, and Highscore_Save writes the
 * table only when its bytes differ from the file.
 */
#include "world/highscore.h"

#include <cstring>
#include <string>

#include "foundation/confined_file.h"
#include "foundation/file_system.h"
#include "foundation/memory_manager.h"
#include "platform/replace_file.h"

namespace {

constexpr char kMagic[4] = {'H', 'I', 'S', 'C'};
// The magic bytes plus the length word.
constexpr int32_t kHeaderBytes = 8;

struct Row {
    char* name;  // memory manager; null for a row without a name
    int32_t score;
};

Row g_rows[kHighscoreRows] = {};
int32_t g_lastInserted = -1;

// The old name is freed before the copy is made; a null name leaves the row without a name.
void SetName(Row* row, const char* name, size_t length) {
    if (row->name != nullptr) MEM_FREE(row->name);
    row->name = name != nullptr ? File_CopyRange(name, length) : nullptr;
}

// A name as the table keeps it: at most the longest the file can give back
// (a longer one would make the next run refuse it and every row after it),
// cut where no UTF-8 character is split.
size_t KeptLength(const char* name) {
    size_t length = strlen(name);
    if (length <= static_cast<size_t>(kHighscoreMaxNameLength)) return length;
    length = kHighscoreMaxNameLength;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    return length;
}

// Little-endian: 0x01020304 is pushed as 04 03 02 01.
void PutWord(std::vector<uint8_t>* bytes, int32_t value) {
    auto word = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes->push_back(static_cast<uint8_t>(word >> shift));
}

int32_t GetWord(const uint8_t* at) {
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

}  // namespace

void Highscore_Clear() {
    for (Row& row : g_rows) {
        SetName(&row, kHighscoreNobody, strlen(kHighscoreNobody));
        row.score = 0;
    }
}

void Highscore_SetEntry(int32_t row, const char* name, int32_t score) {
    // Rows outside 1..kHighscoreRows are ignored; a null name becomes an empty string rather than
    // a row without a name.
    if (row < 1 || row > kHighscoreRows) return;
    SetName(&g_rows[row - 1], name != nullptr ? name : "", name != nullptr ? KeptLength(name) : 0);
    g_rows[row - 1].score = score;
}

int32_t Highscore_PlaceFor(int32_t score) {
    // The comparison is strict, so a score equal to one in the table goes below it: with 50, 40,
    // 30 and a new 40, the place is 3.
    for (int32_t i = 0; i < kHighscoreRows; ++i)
        if (g_rows[i].score < score) return i + 1;
    return 0;
}

void Highscore_Add(const char* name, int32_t score) {
    int32_t place = Highscore_PlaceFor(score);
    if (place == 0) return;
    int32_t index = place - 1;
    // Stored 0-based, unlike the places callers use.
    g_lastInserted = index;
    // The shift overwrites the last row, so its name is freed first; the other names move down as
    // pointers, and the inserted row gets a fresh copy.
    if (g_rows[kHighscoreRows - 1].name != nullptr) MEM_FREE(g_rows[kHighscoreRows - 1].name);
    for (int32_t i = kHighscoreRows - 1; i > index; --i) g_rows[i] = g_rows[i - 1];
    g_rows[index].name = name != nullptr ? File_CopyRange(name, KeptLength(name)) : nullptr;
    g_rows[index].score = score;
}

int32_t Highscore_GetValue(int32_t row) { return row >= 1 && row <= kHighscoreRows ? g_rows[row - 1].score : 0; }

const char* Highscore_GetName(int32_t row) {
    return row >= 1 && row <= kHighscoreRows ? g_rows[row - 1].name : nullptr;
}

int32_t Highscore_LastInserted() { return g_lastInserted; }

std::vector<uint8_t> Highscore_ToBytes() {
    std::vector<uint8_t> bytes(kMagic, kMagic + 4);
    // The total length is written as 0 here and patched once every row is in.
    PutWord(&bytes, 0);
    for (const Row& row : g_rows) {
        size_t length = row.name != nullptr ? strlen(row.name) : 0;
        PutWord(&bytes, static_cast<int32_t>(length));
        if (length > 0) bytes.insert(bytes.end(), row.name, row.name + length);
        // A row without a name keeps its score too (reading takes it back).
        PutWord(&bytes, row.score);
    }
    int32_t total = static_cast<int32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(total) >> (8 * i));
    return bytes;
}

void Highscore_FromBytes(const uint8_t* bytes, int32_t size) {
    if (bytes == nullptr || size < kHeaderBytes || memcmp(bytes, kMagic, 4) != 0) return;
    // A stated total larger than the data means a cut-short file, so nothing is read.
    if (GetWord(bytes + 4) > size) return;
    int32_t at = kHeaderBytes;
    for (Row& row : g_rows) {
        // A bad row stops the reading: the rows before it have already taken the file's values,
        // and the rest keep their own.
        if (size - at < 4) return;
        int32_t length = GetWord(bytes + at);
        if (length < 0 || length > kHighscoreMaxNameLength) return;
        // The name and the score must both be there before the row changes.
        if (size - at - 4 < length + 4) return;
        at += 4;
        // A zero length gives a row without a name, matching how Highscore_ToBytes writes one.
        SetName(&row, length > 0 ? reinterpret_cast<const char*>(bytes + at) : nullptr, static_cast<size_t>(length));
        at += length;
        row.score = GetWord(bytes + at);
        at += 4;
    }
}

void Highscore_Load() {
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(kHighscoreFileName, &size);
    if (bytes == nullptr) return;
    Highscore_FromBytes(bytes, size);
    MEM_FREE(bytes);
}

void Highscore_Save() {
    std::vector<uint8_t> bytes = Highscore_ToBytes();
    char path[kLoadSavePathSize];
    LoadSave_SavePath(path, sizeof path, kHighscoreFileName);
    // An empty path means there is nowhere to save.
    if (path[0] == '\0') return;
    int32_t size = 0;
    uint8_t* old = LoadSave_ReadWholeFile(path, &size);
    // A file whose bytes already match the table is not written again.
    bool same = old != nullptr && size == static_cast<int32_t>(bytes.size()) && memcmp(old, bytes.data(), bytes.size()) == 0;
    if (old != nullptr) MEM_FREE(old);
    if (!same) Platform_ReplaceFile(path, bytes.data(), static_cast<int64_t>(bytes.size()), nullptr);
}
