#include "audio/cd_audio.h"

#include <memory>

#include "platform/cd_drive.h"

namespace {

std::unique_ptr<ICdDrive> g_system;
ICdDrive* g_drive = nullptr;

ICdDrive& Drive() {
    if (g_drive == nullptr) {
        if (g_system == nullptr) g_system = CdDrive_System();
        g_drive = g_system.get();
    }
    return *g_drive;
}

int32_t Milliseconds(int64_t frames) { return static_cast<int32_t>(frames * 1000 / kCdFramesPerSecond); }
int64_t Frames(int64_t ms) { return ms * kCdFramesPerSecond / 1000; }

// The disc in the drive, as its table of contents gives it.
struct Disc {
    CdToc toc;
    int32_t Tracks() const { return static_cast<int32_t>(toc.starts.size()) - 1; }
    // The first frame of track 1 .. Tracks(); Tracks() + 1 is the lead-out.
    int32_t Start(int32_t track) const { return toc.starts[track - 1]; }
    int32_t LeadOut() const { return toc.starts.back(); }
};

// False when there is no disc, or none whose tracks lie in order (a drive
// that answers nonsense is treated as empty).
bool ReadDisc(Disc* disc) {
    if (!Drive().Open() || !Drive().ReadToc(&disc->toc) || disc->toc.starts.size() < 2) return false;
    for (size_t i = 1; i < disc->toc.starts.size(); ++i)
        if (disc->toc.starts[i] <= disc->toc.starts[i - 1]) return false;
    return disc->toc.starts.front() >= 0;
}

// Where the drive is on the disc.  A drive that is neither playing nor
// paused stands at the start of the first track.
struct Place {
    CdAudioStatus status = CdAudioStatus::Idle;
    int32_t track = 1;
    int32_t absolute = 0;
    int32_t relative = 0;
};

Place ReadPlace(const Disc& disc) {
    Place place;
    place.absolute = disc.Start(1);
    CdPlace answer;
    if (!Drive().ReadPlace(&answer)) return place;
    place.status = answer.status;
    int32_t track = answer.track - disc.toc.firstTrack + 1;
    bool onDisc = track >= 1 && track <= disc.Tracks() && answer.absolute >= disc.Start(1) &&
                  answer.absolute < disc.LeadOut() && answer.relative >= 0;
    if (answer.status != CdAudioStatus::Idle && onDisc) {
        place.track = track;
        place.absolute = answer.absolute;
        place.relative = answer.relative;
    }
    return place;
}

bool IsPlaying() {
    Disc disc;
    return ReadDisc(&disc) && ReadPlace(disc).status == CdAudioStatus::Playing;
}

// Goes to a frame of the disc: playing on to the end of the disc when it was
// playing, else waiting there, paused, for CD_Resume.  Frames off the disc
// are refused.
void GoTo(const Disc& disc, int64_t frame) {
    if (frame < disc.Start(1) || frame >= disc.LeadOut()) return;
    bool playing = ReadPlace(disc).status == CdAudioStatus::Playing;
    Drive().Play(static_cast<int32_t>(frame), disc.LeadOut());
    if (!playing) Drive().Pause();
}

}  // namespace

void CD_UseDrive(ICdDrive* drive) { g_drive = drive; }

void CD_Init() {
    Drive().Close();
    Drive().Open();
}

bool CD_Present() {
    Disc disc;
    return ReadDisc(&disc);
}

int32_t CD_Number() {
    Disc disc;
    return ReadDisc(&disc) ? disc.Tracks() : 0;
}

bool CD_Playing() { return IsPlaying(); }

bool CD_Paused() {
    Disc disc;
    return ReadDisc(&disc) && ReadPlace(disc).status != CdAudioStatus::Playing;
}

int32_t CD_Track() {
    Disc disc;
    return ReadDisc(&disc) ? ReadPlace(disc).track : 0;
}

int32_t CD_Length() {
    Disc disc;
    return ReadDisc(&disc) ? Milliseconds(disc.LeadOut() - disc.Start(1)) : 0;
}

int32_t CD_TrackLength(int32_t track) {
    Disc disc;
    if (!ReadDisc(&disc) || track < 1 || track > disc.Tracks()) return 0;
    return Milliseconds(disc.Start(track + 1) - disc.Start(track));
}

int32_t CD_Position() {
    Disc disc;
    return ReadDisc(&disc) ? Milliseconds(ReadPlace(disc).absolute - disc.Start(1)) : 0;
}

int32_t CD_TrackPosition() {
    Disc disc;
    if (!ReadDisc(&disc)) return 0;
    // Whole seconds: the frames within a second are not counted.
    return ReadPlace(disc).relative / kCdFramesPerSecond * 1000;
}

void CD_Play(int32_t first, int32_t last) {
    Disc disc;
    if (!ReadDisc(&disc) || last < first) return;
    if (first < 1) first = 1;
    if (first > disc.Tracks()) return;
    int32_t end = last >= disc.Tracks() ? disc.LeadOut() : disc.Start(last + 1);
    Drive().Play(disc.Start(first), end);
}

void CD_Stop() {
    Disc disc;
    if (ReadDisc(&disc)) Drive().Stop();
}

void CD_Pause() {
    Disc disc;
    if (ReadDisc(&disc)) Drive().Pause();
}

void CD_Resume() {
    Disc disc;
    if (!ReadDisc(&disc)) return;
    // Paused, it goes on where it paused; stopped, it plays the disc from the start.
    CdAudioStatus status = ReadPlace(disc).status;
    if (status == CdAudioStatus::Paused)
        Drive().Resume();
    else if (status == CdAudioStatus::Idle)
        Drive().Play(disc.Start(1), disc.LeadOut());
}

void CD_SetPosition(int32_t ms) {
    Disc disc;
    if (ReadDisc(&disc) && ms >= 0) GoTo(disc, disc.Start(1) + Frames(ms));
}

void CD_SetTrackPosition(int32_t ms) {
    Disc disc;
    if (!ReadDisc(&disc) || ms < 0) return;
    // Whole minutes and seconds into the current track.
    int32_t minutes = ms / 60000;
    int32_t seconds = (ms - minutes * 60000) / 1000;
    int32_t track = ReadPlace(disc).track;
    GoTo(disc, disc.Start(track) + (static_cast<int64_t>(minutes) * 60 + seconds) * kCdFramesPerSecond);
}

void CD_OpenDoor() {
    if (Drive().Open()) Drive().OpenDoor();
}

void CD_CloseDoor() {
    if (Drive().Open()) Drive().CloseDoor();
}
