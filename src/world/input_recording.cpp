#include "world/input_recording.h"

#include <cassert>
#include <cstdio>
#include <cstring>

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
    const unsigned char* p = record;
    for (const Block& block : blocks) {
        memcpy(block.data, p, block.size);
        p += block.size;
    }
}

void IO_RecordStep() {
    if (!IO_IsRecording()) return;
    Block blocks[kBlockCount];
    RecordBlocks(blocks);
    for (const Block& block : blocks) fwrite(block.data, 1, block.size, g_file);
    fflush(g_file);
}
