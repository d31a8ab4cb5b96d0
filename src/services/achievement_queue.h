#pragma once
// The achievement queue: achievement and score posts not yet delivered to an
// online platform service, handed over one at a time, retried after a pause
// when delivery fails, and kept in "achievementcache.dat" in the save folder
// so that they survive the end of the program.
//
// Cache file: no header; one record per queued post, head first, back to back:
// kind (u32 little-endian), the name's bytes and a 0 byte, value (u32
// little-endian; a score's float bits as they are).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kAchievementCacheFile = "achievementcache.dat";
// An add is dropped while the queue holds more than this many entries.
constexpr int32_t kAchievementQueueLimit = 2048;
// The longest name (in bytes) a post may carry.  Services name achievements
// and leaderboards with short ids; a longer name is a damaged or hand-made
// cache record, which is dropped (as is an add with such a name), so that a
// cache file can never hold more than about 2 MB of records.
constexpr size_t kAchievementNameLimit = 1024;
// Steps that sending pauses after a failed or unknown post.
constexpr int32_t kAchievementRetrySteps = 600;

// Entry kinds: 1 and 4 achievements, 2 and 3 scores.
enum AchievementKind : uint32_t {
    kAchievementPost = 1,
    kAchievementScore = 2,
    kAchievementScoreAlt = 3,
    kAchievementPostAlt = 4,
};

// States of the sending machine.
enum AchievementState : int32_t {
    kAchievementIdle = 0,
    kAchievementWaiting = 1,    // a post is with the platform layer
    kAchievementDelivered = 2,  // the platform's answer: delivered
    kAchievementFailed = 3,     // the platform's answer: failed
    kAchievementPause = 4,      // counting down before the next post
};

struct AchievementEntry {
    uint32_t kind;
    std::string name;
    uint32_t value;  // a whole number, or a score's float bits
};

// Where posts go.  The platform layer of a system that talks to a service
// answers later through AchievementCache_SetState; this platform has none,
// so the default sender keeps the post (the machine then waits).
struct AchievementSender {
    void (*sendAchievement)(uint32_t kind, const char* name, uint32_t value);
    void (*sendScore)(uint32_t kind, const char* name, float value);
};
void AchievementCache_SetSender(const AchievementSender* sender);  // null: the default

// Empties the queue (no file is written) and the machine's state.
void AchievementCache_Reset();
void AchievementCache_Add(uint32_t kind, const char* name, uint32_t value);
// Writes the whole cache file; false when it cannot be written.
bool AchievementCache_Save();
// When the queue is empty, adds every whole record of the cache file in
// order, up to the queue's limit, without writing the file again (it already
// holds them).  A record cut short (no 0 byte after the name or fewer than
// four value bytes) ends the reading, and a record whose name is longer than
// kAchievementNameLimit is passed over: the file can be edited by the user.
void AchievementCache_Load();
void AchievementCache_LoadOrAdd(uint32_t kind, const char* name, uint32_t value);
// One step of the sending machine.
void AchievementCache_Process();
// The platform layer's answer: kAchievementDelivered or kAchievementFailed.
void AchievementCache_SetState(int32_t state);
void Achievements_SetAvailable(bool available);
bool Achievements_IsAvailable();

// What the queue holds, head first, and the machine (for the tests and the
// debug tools).
std::vector<AchievementEntry> AchievementCache_Entries();
int32_t AchievementCache_Count();
int32_t AchievementCache_State();
int32_t AchievementCache_Countdown();
// The entry in flight, or null.
const AchievementEntry* AchievementCache_InFlight();
