// Audio CD playback over a drive made here: a disc of known tracks, a drive
// that plays, pauses and stops as it is told and records what it was told.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "audio/cd_audio.h"
#include "audio/music_channel.h"
#include "platform/cd_drive.h"

namespace {

constexpr int32_t kSecond = kCdFramesPerSecond;
constexpr int32_t kMinute = 60 * kSecond;

// A drive in memory: present, hasDisc and doorOpen decide whether the table of contents and the
// place can be read, the playback calls move place.status as a drive would, and every order is
// logged in calls for the tests to compare.
class FakeDrive : public ICdDrive {
public:
    bool present = true;    // a drive is there
    bool hasDisc = true;
    bool doorOpen = false;
    CdToc toc;
    CdPlace place;
    std::vector<std::string> calls;  // what the drive was told to do

    // A disc of `tracks` tracks of 3 minutes each after the lead-in.
    void Insert(int32_t tracks) {
        // With Insert(12) starts holds 13 values, each track's first frame and then the lead-out
        // at 2 s + 36 min, so track t lasts starts[t] - starts[t-1].
        toc.firstTrack = 1;
        toc.starts.clear();
        for (int32_t t = 0; t <= tracks; ++t) toc.starts.push_back(2 * kSecond + t * 3 * kMinute);
    }
    // Playing (or paused) in `track`, `relative` frames into it.
    void At(CdAudioStatus status, int32_t track, int32_t relative) {
        place.status = status;
        place.track = track;
        place.relative = relative;
        // absolute is derived from the table, so Insert must come first and track must lie within
        // 1 to the number of tracks.
        place.absolute = toc.starts[track - 1] + relative;
    }

    bool Open() override {
        // Only an open that finds a drive is logged, so with no drive calls stays empty.
        if (present) calls.push_back("open");
        return present;
    }
    void Close() override { calls.push_back("close"); }
    bool ReadToc(CdToc* out) override {
        if (!present || !hasDisc || doorOpen) return false;
        *out = toc;
        return true;
    }
    bool ReadPlace(CdPlace* out) override {
        if (!present || !hasDisc || doorOpen) return false;
        *out = place;
        return true;
    }
    void Play(int32_t first, int32_t end) override {
        calls.push_back("play " + std::to_string(first) + " " + std::to_string(end));
        place.status = CdAudioStatus::Playing;
        // Play moves only status and absolute; track and relative keep what At last set.
        place.absolute = first;
    }
    void Pause() override {
        calls.push_back("pause");
        // A pause or resume in the wrong mode is logged but leaves the status as it was.
        if (place.status == CdAudioStatus::Playing) place.status = CdAudioStatus::Paused;
    }
    void Resume() override {
        calls.push_back("resume");
        if (place.status == CdAudioStatus::Paused) place.status = CdAudioStatus::Playing;
    }
    void Stop() override {
        calls.push_back("stop");
        place.status = CdAudioStatus::Idle;
    }
    void OpenDoor() override {
        calls.push_back("eject");
        doorOpen = true;
    }
    void CloseDoor() override {
        calls.push_back("close tray");
        doorOpen = false;
    }

    // What it was told, less the opening that every operation does first.
    std::vector<std::string> Orders() const {
        std::vector<std::string> orders;
        for (const std::string& call : calls)
            if (call != "open") orders.push_back(call);
        return orders;
    }
};

// Spells a play order exactly as FakeDrive::Play logs it.
std::string Play(int32_t first, int32_t end) { return "play " + std::to_string(first) + " " + std::to_string(end); }

class CdAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        drive_.Insert(12);
        // Every fixture test starts with the 12-track disc in the fake drive, installed as the
        // drive the CD calls use.
        CD_UseDrive(&drive_);
    }
    // Uninstalled before drive_ is destroyed along with the fixture.
    void TearDown() override { CD_UseDrive(nullptr); }
    int32_t Start(int32_t track) const { return drive_.toc.starts[track - 1]; }
    int32_t LeadOut() const { return drive_.toc.starts.back(); }
    FakeDrive drive_;
};

// The end frame is the next track's start: tracks 2 to 4 play from 2 s + 3 min to the start of
// track 5 at 2 s + 12 min; a last track past 12 is cut to the lead-out and a first track of 0
// starts at track 1.
TEST_F(CdAudioTest, PlayClampsItsTracksToTheDisc) {
    struct Case {
        int32_t first, last;
        std::vector<std::string> orders;
    } const cases[] = {
        {3, 2, {}},                                                             // last before first: nothing
        {0, 99, {Play(2 * kSecond, 2 * kSecond + 36 * kMinute)}},               // track 1 to the end
        {2, 4, {Play(2 * kSecond + 3 * kMinute, 2 * kSecond + 12 * kMinute)}},  // up to the start of 5
        {12, 12, {Play(2 * kSecond + 33 * kMinute, 2 * kSecond + 36 * kMinute)}},
        {5, 5, {Play(2 * kSecond + 12 * kMinute, 2 * kSecond + 15 * kMinute)}},
        {13, 20, {}},  // past the last track
    };
    for (const Case& c : cases) {
        // Cleared for each case so only that case's orders are compared.
        drive_.calls.clear();
        CD_Play(c.first, c.last);
        EXPECT_EQ(drive_.Orders(), c.orders) << c.first << ".." << c.last;
    }
}

TEST_F(CdAudioTest, TrackAndPositionsComeFromTheDrivesAnswer) {
    // Track 2, 13:45:10 into it.
    drive_.At(CdAudioStatus::Playing, 2, (13 * 60 + 45) * kSecond + 10);
    // The expected track position leaves out the 10 frames, 825000 ms, while the disc position
    // below keeps them.
    EXPECT_EQ(CD_Track(), 2);
    EXPECT_EQ(CD_TrackPosition(), (45 + 13 * 60) * 1000);
    // On the disc: the whole of track 1 plus the place in track 2.
    EXPECT_EQ(CD_Position(), 180000 + (13 * 60 + 45) * 1000 + 10 * 1000 / kSecond);
    // Lengths come from the table: 12 tracks, 36 min from track 1 to the lead-out, and 180000 ms
    // for track 12, from its start to the lead-out.
    EXPECT_EQ(CD_Number(), 12);
    EXPECT_EQ(CD_Length(), 36 * 60 * 1000);
    EXPECT_EQ(CD_TrackLength(12), 180000);
    for (int32_t track : {0, -1, 13}) EXPECT_EQ(CD_TrackLength(track), 0) << track;
    // A drive that is neither playing nor paused stands at the start of the disc.
    drive_.At(CdAudioStatus::Idle, 5, 1000);
    EXPECT_EQ(CD_Track(), 1);
    EXPECT_EQ(CD_Position(), 0);
    EXPECT_EQ(CD_TrackPosition(), 0);
    // An answer off the disc is not believed.
    drive_.At(CdAudioStatus::Paused, 3, 0);
    // Set after At, since At would index starts with it.
    drive_.place.track = 40;
    EXPECT_EQ(CD_Track(), 1);
}

TEST_F(CdAudioTest, PlayingAndPausedFollowTheDrivesMode) {
    struct Case {
        CdAudioStatus status;
        bool playing, paused;
    } const cases[] = {{CdAudioStatus::Playing, true, false},
                       {CdAudioStatus::Paused, false, true},
                       {CdAudioStatus::Idle, false, true}};
    for (const Case& c : cases) {
        drive_.At(c.status, 1, 0);
        EXPECT_EQ(CD_Playing(), c.playing);
        EXPECT_EQ(CD_Paused(), c.paused);
    }
}

TEST_F(CdAudioTest, SettingAPositionPlaysOnWhenPlayingElseWaitsThere) {
    // 125.5 s into track 3 is 3:2:5.
    const int32_t target = Start(3) + (2 * 60 + 5) * kSecond;
    drive_.At(CdAudioStatus::Playing, 3, 10 * kSecond);
    // Playing: one play order from the target to the lead-out, so the rest of the disc follows.
    CD_SetTrackPosition(125500);
    EXPECT_EQ(drive_.Orders(), std::vector<std::string>({Play(target, LeadOut())}));

    drive_.calls.clear();
    drive_.At(CdAudioStatus::Paused, 3, 10 * kSecond);
    CD_SetTrackPosition(125500);
    // Paused: the same play, then a pause so the drive waits at the new place.
    EXPECT_EQ(drive_.Orders(), std::vector<std::string>({Play(target, LeadOut()), "pause"}));
    EXPECT_TRUE(CD_Paused());
    drive_.calls.clear();
    CD_Resume();
    EXPECT_EQ(drive_.Orders(), std::vector<std::string>({"resume"}));

    drive_.calls.clear();
    drive_.At(CdAudioStatus::Idle, 1, 0);
    // An idle drive also gets play then pause; 61000 ms is counted from the start of track 1, not
    // from the 2 s lead-in.
    CD_SetPosition(61000);
    EXPECT_EQ(drive_.Orders(), std::vector<std::string>({Play(Start(1) + 61 * kSecond, LeadOut()), "pause"}));

    // Places off the disc are refused.
    drive_.calls.clear();
    CD_SetPosition(-1);
    // 36 min equals the disc length, so a position must lie below it.
    CD_SetPosition(36 * 60 * 1000);
    CD_SetTrackPosition(-5);
    // 40 min lies past the end of track 3 and of the whole disc.
    CD_SetTrackPosition(40 * 60 * 1000);
    EXPECT_TRUE(drive_.Orders().empty());
}

TEST_F(CdAudioTest, ResumeGoesOnWhenPausedAndPlaysTheDiscWhenStopped) {
    drive_.At(CdAudioStatus::Playing, 4, 0);
    CD_Pause();
    CD_Resume();
    CD_Stop();
    // Resume on a stopped drive plays the disc from track 1 to the lead-out; the fake's Play then
    // reports Playing, so the next Resume sends nothing.
    CD_Resume();
    CD_Resume();  // playing already: nothing
    EXPECT_EQ(drive_.Orders(), std::vector<std::string>({"pause", "resume", "stop", Play(Start(1), LeadOut())}));
}

TEST_F(CdAudioTest, WithoutADiscQueriesAnswerZeroAndOnlyTheDoorMoves) {
    for (int without = 0; without < 3; ++without) {
        drive_.calls.clear();
        drive_.present = without != 0;  // no drive at all
        drive_.hasDisc = without != 1;  // a drive without a disc
        drive_.doorOpen = without == 2;  // a disc behind an open door
        // A playing place is set only so the queries have something they must still ignore.
        drive_.At(CdAudioStatus::Playing, 2, 0);
        EXPECT_FALSE(CD_Present());
        EXPECT_EQ(CD_Number(), 0);
        EXPECT_FALSE(CD_Playing());
        EXPECT_FALSE(CD_Paused());
        EXPECT_EQ(CD_Track(), 0);
        EXPECT_EQ(CD_Length(), 0);
        EXPECT_EQ(CD_TrackLength(1), 0);
        EXPECT_EQ(CD_Position(), 0);
        EXPECT_EQ(CD_TrackPosition(), 0);
        CD_Play(1, 2);
        CD_Stop();
        CD_Pause();
        CD_Resume();
        CD_SetPosition(1000);
        CD_SetTrackPosition(1000);
        // No playback order reaches the drive in any of the three states.
        EXPECT_TRUE(drive_.Orders().empty()) << without;
        CD_CloseDoor();
        CD_OpenDoor();
        std::vector<std::string> door = {"close tray", "eject"};
        // The door still moves when a drive is there without a readable disc; with no drive
        // nothing is logged because Open fails.
        EXPECT_EQ(drive_.Orders(), without == 0 ? std::vector<std::string>() : door) << without;
    }
    // The door closed again, the disc answers.
    drive_.hasDisc = true;
    // After the last pass hasDisc is already true; only the door, opened by the eject, stands in
    // the way.
    CD_CloseDoor();
    EXPECT_TRUE(CD_Present());
}

TEST_F(CdAudioTest, InitClosesAndReopensTheDrive) {
    CD_Init();
    // Compared on calls itself rather than Orders, since the order of close before open is what is
    // checked.
    EXPECT_EQ(drive_.calls, std::vector<std::string>({"close", "open"}));
}

TEST_F(CdAudioTest, ADiscWhoseTracksAreOutOfOrderCountsAsNone) {
    // Starts must rise; 9000 before 4000 makes the whole table count as no disc.
    drive_.toc.starts = {150, 9000, 4000, 20000};
    EXPECT_FALSE(CD_Present());
    // A single start is only a lead-out, which leaves no tracks between.
    drive_.toc.starts = {150};
    EXPECT_EQ(CD_Number(), 0);
}

TEST_F(CdAudioTest, TheRawCommandAsksTheDriveWhetherADiscIsIn) {
    // The answer is the word true or false as text.
    EXPECT_EQ(MCI_Command("status cdaudio media present"), "true");
    drive_.hasDisc = false;
    EXPECT_EQ(MCI_Command("status cdaudio media present"), "false");
}

TEST(CdAudioSystem, AMachineWithoutADriveAnswersAsForAnEmptyDrive) {
    struct stat info;
    // This test reaches the machine's own drive, so it runs only where /dev/cdrom does not exist.
    if (stat("/dev/cdrom", &info) == 0) GTEST_SKIP() << "this machine has a CD drive";
    CD_UseDrive(nullptr);
    CD_Init();
    EXPECT_FALSE(CD_Present());
    EXPECT_EQ(CD_Number(), 0);
    EXPECT_FALSE(CD_Paused());
    EXPECT_EQ(CD_Length(), 0);
    CD_Play(1, 3);
    CD_OpenDoor();
    CD_CloseDoor();
    EXPECT_FALSE(CD_Playing());
}

}  // namespace
