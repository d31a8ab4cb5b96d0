#pragma once
// The music channel: one music file open at a time, played, paused,
// resumed, faded and stopped; what command strings did on the system this
// runtime grew up on.  Here the operations are calls, so a file name can
// never change what is done.  Each open takes the next alias number
// ("MediaFile1", "MediaFile2", ...) that scripts may address through
// MCI_command.  Failures go to the debug console only.
#include <cstddef>
#include <cstdint>
#include <string>

// Longest command or path the channel accepts (longer ones are refused).
constexpr size_t kMusicCommandSize = 1024;

// Where an embedded image of a music file can be found when the file is not
// beside the game: the audio tables register one lookup (null to remove).
using MusicImageLookup = const uint8_t* (*)(const char* fileName, uint32_t* length);
void MusicChannel_SetImageLookup(MusicImageLookup lookup);

// A name that begins with "/" or "\" is used as it stands, any other is
// taken from the program folder; either way the file is read through the
// confined file access.  Lacking the file, an embedded image of that name.
void MCI_OpenAndPlay(const char* fileName, bool loop);
void MCI_Pause();
void MCI_Resume();
void MCI_StopAndClose();
// 1.0 is full volume; sent as volume x 1000 (truncated), which may pass 1000.
void MCI_SetVolume(float volume);
bool MCI_IsPlaying();
// Keeps the open music fed; once a frame.
void MCI_Update();
// The raw command built-in: a small command language over the channel
// ("open", "play ... [repeat]", "pause", "resume", "stop", "seek ... to
// start", "close", "set ... time format milliseconds", "set ... seek exactly
// on|off", "setaudio ... volume to N", "status ... mode"); the
// reply, "" when there is none.  Of the CD device, only whether a disc is
// in is answered.
std::string MCI_Command(const char* command);

// For tests and shutdown.
int32_t MCI_AliasCounter();
const std::string& MCI_LastOpenedPath();
int32_t MCI_LastVolume();
// The open alias's settings: times in milliseconds, exact seeks.
bool MCI_MillisecondTimes();
bool MCI_SeekExactly();
void MCI_Shutdown();
