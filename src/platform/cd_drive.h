#pragma once
// An audio CD drive: its table of contents, where it is playing, and the
// few things it can be told to do.  Nothing is kept between calls: a disc
// can be changed, or the door opened, at any moment, so every question goes
// to the drive again.
//
// Addresses are counted in frames of 1/75 s, as the drive counts them on
// the disc (the first track usually starts at frame 150, after the lead-in).
#include <cstdint>
#include <memory>
#include <vector>

constexpr int32_t kCdFramesPerSecond = 75;

// The table of contents of the disc in the drive.
struct CdToc {
    int32_t firstTrack = 0;       // the disc's number of its first track
    std::vector<int32_t> starts;  // each track's first frame in order, then the lead-out
};

enum class CdAudioStatus {
    Playing,
    Paused,
    Idle,  // stopped, finished, or the drive has nothing to say
};

// Where the drive is, from its sub-channel.
struct CdPlace {
    CdAudioStatus status = CdAudioStatus::Idle;
    int32_t track = 0;     // the disc's number of the track under the head
    int32_t absolute = 0;  // frame on the disc
    int32_t relative = 0;  // frames from the start of that track
};

class ICdDrive {
public:
    virtual ~ICdDrive() = default;
    // Opens the device unless it is open; false when there is no drive.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // False when no disc can be read (none in, door open, not opened).
    virtual bool ReadToc(CdToc* toc) = 0;
    virtual bool ReadPlace(CdPlace* place) = 0;
    // Plays frames first .. end (end not included).
    virtual void Play(int32_t first, int32_t end) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Stop() = 0;
    virtual void OpenDoor() = 0;
    virtual void CloseDoor() = 0;
};

// The system's drive: "/dev/cdrom" through the kernel's CD-ROM calls.
std::unique_ptr<ICdDrive> CdDrive_System();
