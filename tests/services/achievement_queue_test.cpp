// The achievement queue: its cache file byte for byte, damaged files, and
// the sending machine's states with a platform layer that answers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/confined_file.h"
#include "foundation/file_system.h"
#include "platform/posix_files.h"
#include "services/achievement_queue.h"
#include "services/platform_services.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v as four bytes, lowest first, which is how kinds and values sit in a cache record: 50
// gives the bytes 50, 0, 0, 0.
void PutU32(Bytes* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Builds one cache record the way the tests expect the file to hold it: a four-byte kind, the
// name's bytes ended by a 0 byte, then a four-byte value. Record(1, "a", 50) is nine bytes: 1 0 0
// 0, 'a', 0, then 50 0 0 0.
Bytes Record(uint32_t kind, const std::string& name, uint32_t value) {
    Bytes out;
    PutU32(&out, kind);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    PutU32(&out, value);
    return out;
}

// Gives a float's bit pattern as an integer; memcpy copies the bytes without breaking aliasing
// rules. Score entries carry their float this way in the value field.
uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// What the platform layer was handed, in order.
std::vector<std::string> g_sent;
// Achievement posts are written down as "a<kind> <name> <value>", so a test can compare both what
// was sent and in which order.
void SendAchievement(uint32_t kind, const char* name, uint32_t value) {
    g_sent.push_back("a" + std::to_string(kind) + " " + name + " " + std::to_string(value));
}
// Score posts get an "s" prefix, and std::to_string prints the float with six decimals, which is
// why 2.5 appears as "s2 b 2.500000".
void SendScore(uint32_t kind, const char* name, float value) {
    g_sent.push_back("s" + std::to_string(kind) + " " + name + " " + std::to_string(value));
}
// At namespace scope so the pointer handed to the queue in SetUp stays valid for the whole test.
const AchievementSender kRecorder = {SendAchievement, SendScore};

class AchievementQueueTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary root with XDG_DATA_HOME under it, so the cache file lives
    // in <root>/data/Game/ and no test sees another's file. The queue is emptied, the sends are
    // forgotten and achievements are marked available, because nothing moves while they are
    // unavailable.
    void SetUp() override {
        m_root = qmtest::TakeText(Platform_RealPath(m_dir.Path().c_str()));
        m_env.Set("XDG_DATA_HOME", (m_root + "/data").c_str());
        LoadSave_SetGameFile((m_root + "/game.win").c_str());
        LoadSave_SetGameName("Game");
        m_cache = m_root + "/data/Game/" + kAchievementCacheFile;
        ASSERT_TRUE(CreateDirectoryTree((m_root + "/data/Game/").c_str()));
        AchievementCache_Reset();
        AchievementCache_SetSender(&kRecorder);
        Achievements_SetAvailable(true);
        g_sent.clear();
    }
    // The sender is cleared so no later code posts to the recorder after the fixture is gone.
    void TearDown() override {
        AchievementCache_Reset();
        AchievementCache_SetSender(nullptr);
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const AchievementEntry& e : AchievementCache_Entries()) names.push_back(e.name);
        return names;
    }
    // Runs n ticks of the sending state machine; one tick may send, wait, pause or count down.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) AchievementCache_Process();
    }

    qmtest::TempDir m_dir;
    qmtest::EnvironmentGuard m_env;
    std::string m_root, m_cache;
};

// The two records come back in file order, and the score's value keeps its raw float bits. The
// file is unlinked before shutdown, so what is read afterwards can only be what shutdown wrote.
TEST_F(AchievementQueueTest, CacheFileIsReadInOrderAndWrittenBackByteForByte) {
    Bytes file = Record(1, "a", 50);
    Bytes second = Record(2, "b", BitsOf(1.5f));
    file.insert(file.end(), second.begin(), second.end());
    qmtest::WriteBytes(m_cache, file);
    AchievementCache_Load();
    std::vector<AchievementEntry> entries = AchievementCache_Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, 1u);
    EXPECT_EQ(entries[0].name, "a");
    EXPECT_EQ(entries[0].value, 50u);
    EXPECT_EQ(entries[1].value, BitsOf(1.5f));
    ::unlink(m_cache.c_str());
    // Shutdown writes the queue back to the cache file.
    PlatformServices_Shutdown();
    EXPECT_EQ(qmtest::ReadBytes(m_cache), file);
    // A queue that is not empty reads nothing more.
    AchievementCache_Load();
    // Still two entries: the second load does not double them.
    EXPECT_EQ(AchievementCache_Count(), 2);
}

// A stale record is cut away at shutdown: the file stays in place but holds no bytes, rather than
// being removed.
TEST_F(AchievementQueueTest, AnEmptyQueueWritesAnEmptyFileAtShutdown) {
    qmtest::WriteBytes(m_cache, Record(1, "stale", 1));
    PlatformServices_Shutdown();
    EXPECT_TRUE(qmtest::ReadBytes(m_cache).empty());
    EXPECT_TRUE(FileExists(m_cache.c_str()));
}

TEST_F(AchievementQueueTest, ADamagedFileGivesItsWholeRecordsOnly) {
    const Bytes whole = Record(4, "first", 7);
    struct Case {
        const char* what;
        Bytes tail;
    };
    // Each tail is one record cut short at a different field: the kind needs four bytes, the name
    // needs its 0 byte, and the value needs four bytes.
    const Case cases[] = {
        {"three bytes of a kind", {1, 0, 0}},
        {"a name without its 0 byte", {1, 0, 0, 0, 'a', 'b'}},
        {"a value cut short", {1, 0, 0, 0, 'a', 0, 9, 9}},
        {"a kind and nothing more", {2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Emptied per case, because a load into a queue that is not empty reads nothing.
        AchievementCache_Reset();
        Bytes file = whole;
        file.insert(file.end(), c.tail.begin(), c.tail.end());
        qmtest::WriteBytes(m_cache, file);
        AchievementCache_Load();
        EXPECT_EQ(Names(), std::vector<std::string>{"first"}) << c.what;
        EXPECT_EQ(qmtest::ReadBytes(m_cache), file) << c.what;  // loading writes nothing
        // The next save holds the whole record only.
        PlatformServices_Shutdown();
        EXPECT_EQ(qmtest::ReadBytes(m_cache), whole) << c.what;
    }
    // With no cache file at all, a load leaves the queue empty instead of failing.
    AchievementCache_Reset();
    ::unlink(m_cache.c_str());
    AchievementCache_Load();
    EXPECT_EQ(AchievementCache_Count(), 0) << "no file, no entries";
}

// One tick sends the head and waits for the platform's answer; while it waits no further post goes
// out. Once the state is set to delivered, "a" leaves the queue, kind 2 goes out through the score
// function, and the cache file then holds only b's record.
TEST_F(AchievementQueueTest, PostsGoOneAtATimeAndDeliveredOnesLeave) {
    AchievementCache_Add(1, "a", 3);
    AchievementCache_Add(2, "b", BitsOf(2.5f));
    Steps(1);
    EXPECT_EQ(AchievementCache_State(), kAchievementWaiting);
    Steps(5);
    EXPECT_EQ(g_sent, (std::vector<std::string>{"a1 a 3"})) << "nothing more while the platform has not answered";
    AchievementCache_SetState(kAchievementDelivered);
    Steps(2);
    EXPECT_EQ(Names(), std::vector<std::string>{"b"});
    EXPECT_EQ(g_sent.back(), "s2 b 2.500000");
    EXPECT_EQ(qmtest::ReadBytes(m_cache), Record(2, "b", BitsOf(2.5f)));
}

// The failed entry A moves behind C and a pause of kAchievementRetrySteps begins. The state stays
// paused through that many ticks, turns idle on the next tick, and the tick after that sends B,
// which is the second post.
TEST_F(AchievementQueueTest, AFailedPostGoesToTheBackAndSendingPauses) {
    for (const char* name : {"A", "B", "C"}) AchievementCache_Add(1, name, 1);
    Steps(1);
    ASSERT_NE(AchievementCache_InFlight(), nullptr);
    AchievementCache_SetState(kAchievementFailed);
    Steps(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(AchievementCache_InFlight(), nullptr);
    EXPECT_EQ(AchievementCache_State(), kAchievementPause);
    EXPECT_EQ(AchievementCache_Countdown(), kAchievementRetrySteps);
    Steps(kAchievementRetrySteps);
    EXPECT_EQ(AchievementCache_State(), kAchievementPause);
    Steps(1);
    EXPECT_EQ(AchievementCache_State(), kAchievementIdle);
    Steps(1);
    EXPECT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent.back(), "a1 B 1");
}

// Kind 7 is sent by neither function, so it is taken off the head with nothing sent, and the same
// pause as a failure follows.
TEST_F(AchievementQueueTest, AnUnknownKindAtTheHeadIsDroppedAndSendingPauses) {
    AchievementCache_Add(7, "odd", 1);
    AchievementCache_Add(1, "next", 1);
    Steps(1);
    EXPECT_EQ(Names(), std::vector<std::string>{"next"});
    EXPECT_EQ(AchievementCache_State(), kAchievementPause);
    EXPECT_EQ(AchievementCache_Countdown(), kAchievementRetrySteps);
    EXPECT_TRUE(g_sent.empty());
}

// The queue is left holding "odd" behind the failed "s". While achievements are unavailable, ten
// ticks leave the pause countdown at its full value.
TEST_F(AchievementQueueTest, NothingMovesWhileAchievementsAreUnavailable) {
    AchievementCache_Add(3, "s", 1);
    Achievements_SetAvailable(false);
    Steps(3);
    EXPECT_EQ(AchievementCache_State(), kAchievementIdle);
    EXPECT_TRUE(g_sent.empty());
    AchievementCache_Add(7, "odd", 1);
    Achievements_SetAvailable(true);
    Steps(1);  // sends "s"
    AchievementCache_SetState(kAchievementFailed);
    Steps(1);
    Achievements_SetAvailable(false);
    Steps(10);
    EXPECT_EQ(AchievementCache_Countdown(), kAchievementRetrySteps) << "the countdown waits too";
}

// Adds past the limit are ignored, so the count stops at kAchievementQueueLimit + 1.
TEST_F(AchievementQueueTest, TheQueueHoldsAtMost2049Entries) {
    for (int i = 0; i < kAchievementQueueLimit + 5; ++i) AchievementCache_Add(1, "x", static_cast<uint32_t>(i));
    EXPECT_EQ(AchievementCache_Count(), kAchievementQueueLimit + 1);
}

// A full cache is taken in as it stands: the file is not written again per
// record (nor at all), and records past the queue's limit stay out.
TEST_F(AchievementQueueTest, LoadingAFullCacheWritesNothing) {
    // The records use 200-character names and values counting from 0, so the last entry kept has
    // the value kAchievementQueueLimit. An unchanged inode and modification time show the file was
    // neither replaced nor rewritten.
    Bytes file;
    const std::string name(200, 'n');
    for (int i = 0; i < kAchievementQueueLimit + 10; ++i) {
        Bytes record = Record(1, name, static_cast<uint32_t>(i));
        file.insert(file.end(), record.begin(), record.end());
    }
    qmtest::WriteBytes(m_cache, file);
    struct stat before {};
    ASSERT_EQ(stat(m_cache.c_str(), &before), 0);
    AchievementCache_Load();
    EXPECT_EQ(AchievementCache_Count(), kAchievementQueueLimit + 1);
    EXPECT_EQ(AchievementCache_Entries().back().value, static_cast<uint32_t>(kAchievementQueueLimit));
    struct stat after {};
    ASSERT_EQ(stat(m_cache.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // a rewrite puts a new file in its place
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(qmtest::ReadBytes(m_cache), file);
}

// A name of exactly kAchievementNameLimit is kept and one byte more is dropped, both when loading
// and in AchievementCache_Add. Reading goes on past a dropped record, which is why "after" still
// loads.
TEST_F(AchievementQueueTest, NamesLongerThanTheLimitAreDropped) {
    const std::string longest(kAchievementNameLimit, 'k');
    const std::string tooLong(kAchievementNameLimit + 1, 'x');
    Bytes file = Record(1, tooLong, 1);
    for (const Bytes& record : {Record(1, longest, 2), Record(2, tooLong, 3), Record(4, "after", 4)})
        file.insert(file.end(), record.begin(), record.end());
    qmtest::WriteBytes(m_cache, file);
    AchievementCache_Load();
    EXPECT_EQ(Names(), (std::vector<std::string>{longest, "after"}));
    AchievementCache_Add(1, tooLong.c_str(), 5);
    AchievementCache_Add(1, "kept", 6);
    EXPECT_EQ(Names(), (std::vector<std::string>{longest, "after", "kept"}));
}

}  // namespace
