#pragma once
// Input recording and playback ("-record FILE", "-playback FILE") and the
// virtual buttons, as the input state's fold uses them.
//
// A recording has no header: one record per step, the raw little-endian
// images of the step state's 17 items in a fixed order (see
// input_recording.cpp): 2 + 2050 + 4 + 4 + 3 x 256 + 2 x 20 + 3 x 15 + 2 x 5
// + 8 + 4 + 4 = 2939 bytes.

#include <string>

constexpr int kInputRecordSize = 2939;

// Opens the file: for playback "rb" (recording is then off), else for
// recording "w+b"; without a name, or without either flag, nothing is opened.
// A file that cannot be opened leaves both without effect.  A playback file
// is read through once first: one that is not whole records, or has a record
// that fails IO_CheckInputRecord, is refused with a message and not played.
void IO_OpenRecordFile(const char* name, bool record, bool playback);
void IO_CloseRecordFile();
bool IO_IsPlayingBack();
// "" for a record the step state can take, else what is wrong with it: the
// typed text without its end, a key outside 0..255, a mouse button outside
// 0..3, or a flag other than 0 and 1.
std::string IO_CheckInputRecord(const unsigned char* record);
bool IO_IsRecording();
// Reads one step's record into the step state; at the end of the file reads
// nothing.
void IO_PlaybackStep();
// Appends the step state to the file and flushes it.
void IO_RecordStep();

// The virtual buttons: the table made at start-up and freed at shutdown, the
// pointer records the window writes, the fold after the live input and the
// drawing after each step.
void IO_CreateVirtualButtons();
void IO_FreeVirtualButtons();
void IO_ClearPointerRecords();
void IO_FoldVirtualButtons();
void IO_DrawVirtualButtons();
