#include "world/input_recording.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/console.h"
#include "world/input_state.h"

namespace {

FILE* g_file = nullptr;
bool g_playback = false;

struct Block {
    void* data;
    size_t size;
};

// The items of a record, in file order.  Each is written as its own bytes,
// so padding inside the step state never reaches the file.
constexpr int kBlockCount = 17;
void RecordBlocks(Block (&blocks)[kBlockCount]) {
    InputStepState& s = g_InputStep;
    Block list[kBlockCount] = {
        {&s.lastChar, sizeof s.lastChar},          {s.keyboardString, sizeof s.keyboardString},
        {&s.lastKey, sizeof s.lastKey},            {&s.currentKey, sizeof s.currentKey},
        {s.keyHeld, sizeof s.keyHeld},             {s.keyReleased, sizeof s.keyReleased},
        {s.keyPressed, sizeof s.keyPressed},       {s.mouseLastButton, sizeof s.mouseLastButton},
        {s.mouseButton, sizeof s.mouseButton},     {s.mouseHeld, sizeof s.mouseHeld},
        {s.mouseReleased, sizeof s.mouseReleased}, {s.mousePressed, sizeof s.mousePressed},
        {s.wheelUp, sizeof s.wheelUp},             {s.wheelDown, sizeof s.wheelDown},
        {s.cursorPos, sizeof s.cursorPos},         {&s.mouseX, sizeof s.mouseX},
        {&s.mouseY, sizeof s.mouseY},
    };
    size_t total = 0;
    for (int i = 0; i < kBlockCount; ++i) {
        blocks[i] = list[i];
        total += list[i].size;
    }
    assert(total == kInputRecordSize);
    (void)total;
}

// Offsets of the record's items, in file order.
constexpr size_t kStringAt = 2;
constexpr size_t kLastKeyAt = kStringAt + sizeof(uint16_t) * (kInputStringMax + 1);
constexpr size_t kCurrentKeyAt = kLastKeyAt + 4;
constexpr size_t kKeyFlagsAt = kCurrentKeyAt + 4;
constexpr size_t kMouseLastButtonAt = kKeyFlagsAt + 3 * kInputKeyCount;
constexpr size_t kMouseButtonAt = kMouseLastButtonAt + 4 * kInputMouseDevices;
constexpr size_t kMouseFlagsAt = kMouseButtonAt + 4 * kInputMouseDevices;
constexpr size_t kWheelAt = kMouseFlagsAt + 3 * kInputMouseDevices * kInputMouseButtons;
constexpr size_t kCursorAt = kWheelAt + 2 * kInputMouseDevices;
static_assert(kCursorAt + 8 + 4 + 4 == kInputRecordSize, "the record's items");

int32_t Word(const unsigned char* at) {
    uint32_t word = 0;
    memcpy(&word, at, sizeof word);
    return static_cast<int32_t>(word);
}

bool FlagsAreBooleans(const unsigned char* at, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (at[i] > 1) return false;
    return true;
}

}  // namespace

std::string IO_CheckInputRecord(const unsigned char* record) {
    bool terminated = false;
    for (int i = 0; i <= kInputStringMax && !terminated; ++i)
        terminated = record[kStringAt + 2 * i] == 0 && record[kStringAt + 2 * i + 1] == 0;
    if (!terminated) return "the typed text has no end";
    for (size_t at : {kLastKeyAt, kCurrentKeyAt}) {
        int32_t key = Word(record + at);
        if (key < 0 || key >= kInputKeyCount) return "a key " + std::to_string(key) + " outside 0..255";
    }
    for (size_t at = kMouseLastButtonAt; at < kMouseFlagsAt; at += 4) {
        int32_t button = Word(record + at);
        if (button < 0 || button > kInputMouseButtons) return "a mouse button " + std::to_string(button) + " outside 0..3";
    }
    if (!FlagsAreBooleans(record + kKeyFlagsAt, 3 * kInputKeyCount) ||
        !FlagsAreBooleans(record + kMouseFlagsAt, kCursorAt - kMouseFlagsAt))
        return "a key, button or wheel flag that is neither 0 nor 1";
    return "";
}

namespace {

// Reads the whole playback file once before it is used: it must be whole
// records, each of which passes the check.  The file is left at its start.
std::string CheckPlaybackFile(FILE* file) {
    unsigned char record[kInputRecordSize];
    for (long index = 0;; ++index) {
        size_t got = fread(record, 1, sizeof record, file);
        if (got == 0) break;
        if (got != sizeof record) return "it ends inside record " + std::to_string(index + 1);
        std::string fault = IO_CheckInputRecord(record);
        if (!fault.empty()) return "record " + std::to_string(index + 1) + " has " + fault;
    }
    if (ferror(file) != 0) return "it cannot be read";
    rewind(file);
    return "";
}

}  // namespace

void IO_OpenRecordFile(const char* name, bool record, bool playback) {
    IO_CloseRecordFile();
    if (name == nullptr || (!record && !playback)) return;
    g_playback = playback;
    g_file = fopen(name, playback ? "rb" : "w+b");
    if (g_file == nullptr) {
        g_playback = false;
        return;
    }
    setvbuf(g_file, nullptr, _IONBF, 0);
    if (!playback) return;
    std::string fault = CheckPlaybackFile(g_file);
    if (fault.empty()) return;
    dbg_csol.Output("The playback file %s is refused: %s.\n", name, fault.c_str());
    fprintf(stderr, "quillmark: the playback file %s is refused: %s.\n", name, fault.c_str());
    IO_CloseRecordFile();
}

void IO_CloseRecordFile() {
    if (g_file != nullptr) fclose(g_file);
    g_file = nullptr;
    g_playback = false;
}

bool IO_IsPlayingBack() { return g_file != nullptr && g_playback; }
bool IO_IsRecording() { return g_file != nullptr && !g_playback; }

void IO_PlaybackStep() {
    if (!IO_IsPlayingBack()) return;
    Block blocks[kBlockCount];
    RecordBlocks(blocks);
    // A record cut short by the end of the file is not used: the step keeps
    // what it held before the read began.
    unsigned char record[kInputRecordSize];
    if (fread(record, 1, sizeof record, g_file) != sizeof record) return;
    // The file was checked when it was opened; one changed since then ends
    // the playback rather than feed the game a damaged record.
    std::string fault = IO_CheckInputRecord(record);
    if (!fault.empty()) {
        dbg_csol.Output("The playback file has %s: playback ends.\n", fault.c_str());
        IO_CloseRecordFile();
        return;
    }
    const unsigned char* p = record;
    for (const Block& block : blocks) {
        memcpy(block.data, p, block.size);
        p += block.size;
    }
    // The recorded window position is device 0's, which mouse_x and mouse_y
    // read: a played-back run sees the mouse where the recorded one was.
    g_InputStep.deviceMouseX[0] = g_InputStep.mouseX;
    g_InputStep.deviceMouseY[0] = g_InputStep.mouseY;
}

void IO_RecordStep() {
    if (!IO_IsRecording()) return;
    Block blocks[kBlockCount];
    RecordBlocks(blocks);
    for (const Block& block : blocks) fwrite(block.data, 1, block.size, g_file);
    fflush(g_file);
}
