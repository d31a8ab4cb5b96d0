#pragma once
// Audio CD playback for the cd_* built-ins and the CD actions.  Nothing is
// kept here: every operation asks the drive again.  A machine without a
// drive, or a drive without a disc, answers every query with 0 or false and
// ignores every action (the door operations are still sent).
//
// Tracks count from 1; times are milliseconds.  Positions on the disc count
// from the start of its first track, so that 0 .. CD_Length is the disc.
#include <cstdint>

class ICdDrive;

// The drive the operations talk to; null goes back to the system's drive.
void CD_UseDrive(ICdDrive* drive);

void CD_Init();
bool CD_Present();
int32_t CD_Number();
bool CD_Playing();
// Also true when stopped: anything but playing, with a disc in.
bool CD_Paused();
int32_t CD_Track();
int32_t CD_Length();
int32_t CD_TrackLength(int32_t track);
int32_t CD_Position();
int32_t CD_TrackPosition();
// Plays tracks first .. last; a last track at or past the disc's last plays
// to the end of the disc.
void CD_Play(int32_t first, int32_t last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_SetPosition(int32_t ms);
void CD_SetTrackPosition(int32_t ms);
void CD_OpenDoor();
void CD_CloseDoor();
