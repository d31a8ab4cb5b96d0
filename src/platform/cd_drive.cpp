/*
 * Implements ICdDrive with the Linux CD-ROM ioctls on one device node, held as a single descriptor
 * that Open sets and Close clears. ReadToc and ReadPlace take the drive's minute-second-frame
 * addresses and turn them into frame counts with FramesOf, and Play converts the other way with
 * ToMsf. Every call checks the descriptor first, so before Open or after Close the reads return
 * false and the commands do nothing.
 */
#include "platform/cd_drive.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr const char* kDevicePath = "/dev/cdrom";

// Minute, second and frame to one frame count: 2:00.10 gives (2*60+0)*75+10 = 9010.
int32_t FramesOf(const cdrom_msf0& msf) {
    return (msf.minute * 60 + msf.second) * kCdFramesPerSecond + msf.frame;
}

// A frame number as minute, second and frame; minutes stop at 255, past any
// disc, so a wild number cannot wrap round to an early place.
void ToMsf(int32_t frames, uint8_t* minute, uint8_t* second, uint8_t* frame) {
    // A negative frame becomes 0:00.00 instead of wrapping in the unsigned fields.
    if (frames < 0) frames = 0;
    // For 9010 frames: 9010/4500 = 2 minutes, 9010/75 = 120, and 120 % 60 = 0 seconds, 9010 % 75 =
    // 10 frames.
    int32_t minutes = frames / (60 * kCdFramesPerSecond);
    *minute = static_cast<uint8_t>(minutes > 255 ? 255 : minutes);
    *second = static_cast<uint8_t>(frames / kCdFramesPerSecond % 60);
    *frame = static_cast<uint8_t>(frames % kCdFramesPerSecond);
}

// The kernel's CD-ROM calls on the device, opened without waiting for a
// disc (a drive without one, or with its door open, still opens).
class IoctlCdDrive final : public ICdDrive {
public:
    ~IoctlCdDrive() override { Close(); }

    bool Open() override {
        // An open descriptor is kept as it is, so repeated Open calls do not open the device
        // again.
        if (m_fd < 0) m_fd = open(kDevicePath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        return m_fd >= 0;
    }

    void Close() override {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

    bool ReadToc(CdToc* toc) override {
        cdrom_tochdr header{};
        if (m_fd < 0 || ioctl(m_fd, CDROMREADTOCHDR, &header) != 0) return false;
        // A header whose first track is 0, or whose last track comes before its first, is refused
        // before any entry is read.
        if (header.cdth_trk0 < 1 || header.cdth_trk1 < header.cdth_trk0) return false;
        toc->firstTrack = header.cdth_trk0;
        toc->starts.clear();
        // The loop runs one step past the last track, and that step asks for the lead-out, so
        // starts gets trk1 - trk0 + 2 entries: tracks 1..3 give four starts.
        for (int track = header.cdth_trk0; track <= header.cdth_trk1 + 1; ++track) {
            cdrom_tocentry entry{};
            entry.cdte_track = static_cast<uint8_t>(track > header.cdth_trk1 ? CDROM_LEADOUT : track);
            entry.cdte_format = CDROM_MSF;
            // On a failed entry firstTrack is already set and starts holds only the entries read
            // so far.
            if (ioctl(m_fd, CDROMREADTOCENTRY, &entry) != 0) return false;
            toc->starts.push_back(FramesOf(entry.cdte_addr.msf));
        }
        return true;
    }

    bool ReadPlace(CdPlace* place) override {
        cdrom_subchnl sub{};
        sub.cdsc_format = CDROM_MSF;
        if (m_fd < 0 || ioctl(m_fd, CDROMSUBCHNL, &sub) != 0) return false;
        // Any other audio status (completed, error, none) reads as Idle.
        place->status = sub.cdsc_audiostatus == CDROM_AUDIO_PLAY     ? CdAudioStatus::Playing
                        : sub.cdsc_audiostatus == CDROM_AUDIO_PAUSED ? CdAudioStatus::Paused
                                                                     : CdAudioStatus::Idle;
        place->track = sub.cdsc_trk;
        place->absolute = FramesOf(sub.cdsc_absaddr.msf);
        place->relative = FramesOf(sub.cdsc_reladdr.msf);
        return true;
    }

    void Play(int32_t first, int32_t end) override {
        cdrom_msf range{};
        // Both ends go through ToMsf, so a negative first plays from 0:00.00 and an end past 255
        // minutes stops at minute 255.
        ToMsf(first, &range.cdmsf_min0, &range.cdmsf_sec0, &range.cdmsf_frame0);
        ToMsf(end, &range.cdmsf_min1, &range.cdmsf_sec1, &range.cdmsf_frame1);
        Call(CDROMPLAYMSF, &range);
    }

    void Pause() override { Call(CDROMPAUSE); }
    void Resume() override { Call(CDROMRESUME); }
    void Stop() override { Call(CDROMSTOP); }
    void OpenDoor() override { Call(CDROMEJECT); }
    void CloseDoor() override { Call(CDROMCLOSETRAY); }

private:
    // The drive's refusals change nothing for the game: they are not reported.
    void Call(unsigned long request, void* argument = nullptr) {
        if (m_fd >= 0) ioctl(m_fd, request, argument);
    }

    int m_fd = -1;
};

}  // namespace

// The drive comes back unopened; Open must succeed before the other calls reach the device.
std::unique_ptr<ICdDrive> CdDrive_System() { return std::make_unique<IoctlCdDrive>(); }
