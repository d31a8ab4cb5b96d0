/*
 * Keeps achievement and score posts in a list that is written to the cache file after each change,
 * and hands them one at a time to the current sender. AchievementCache_Process runs a small state
 * machine once per call. In Idle it sends the head and moves to Waiting. The platform's answer
 * through AchievementCache_SetState then moves it to Delivered, where the entry is removed, or to
 * Failed, where the entry goes to the tail and sending pauses. inFlight stays valid while other
 * entries come and go because a std::list never moves its nodes. Nothing is sent until
 * Achievements_SetAvailable(true).
 */
#include "services/achievement_queue.h"

#include <cstring>
#include <iterator>
#include <list>
#include <utility>

#include "foundation/confined_file.h"
#include "foundation/memory_manager.h"

namespace {

// Widths of the kind and value fields of a cache record; the name between them has no fixed width
// and ends at its 0 byte.
constexpr size_t kKindBytes = 4;
constexpr size_t kValueBytes = 4;

// The one queue and its sending machine. inFlight points into entries only while hasInFlight is
// true, and Remove, Reset and the Failed case clear that flag whenever its node is erased or
// moved.
struct Queue {
    std::list<AchievementEntry> entries;
    std::list<AchievementEntry>::iterator inFlight;
    bool hasInFlight = false;
    int32_t state = kAchievementIdle;
    // Steps left in kAchievementPause. Process decrements it and returns to Idle on the call that
    // finds it at 0, so 600 calls count down and the 601st goes back to Idle.
    int32_t countdown = 0;
    // While false, Process does nothing at all, but adds, loads and saves still go on.
    bool available = false;
};

Queue g_queue;

// This platform has no service: a post handed over stays with the queue.
void KeepAchievement(uint32_t, const char*, uint32_t) {}
void KeepScore(uint32_t, const char*, float) {}
const AchievementSender kKeepingSender = {KeepAchievement, KeepScore};
// Replaced only through AchievementCache_SetSender, which turns null into the default, so SendHead
// calls through it without a check.
const AchievementSender* g_sender = &kKeepingSender;

// Little-endian, lowest byte first: 0x01020304 is pushed as 04 03 02 01, the order GetU32 reads
// back.
void PutU32(std::vector<uint8_t>* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t GetU32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// Gives a score's stored bits back as a float; memcpy copies the four bytes instead of reading one
// type through a pointer to another.
float FloatOfBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Clears hasInFlight before the erase when this is the entry in flight, so inFlight is never left
// on an erased node; the cache file is rewritten to match.
void Remove(std::list<AchievementEntry>::iterator entry) {
    if (g_queue.hasInFlight && g_queue.inFlight == entry) g_queue.hasInFlight = false;
    g_queue.entries.erase(entry);
    AchievementCache_Save();
}

void Pause() {
    g_queue.countdown = kAchievementRetrySteps;
    g_queue.state = kAchievementPause;
}

// Called only by Process in Idle with a non-empty queue, since it dereferences begin(). The state
// becomes Waiting before the sender runs, so a sender that answers at once through
// AchievementCache_SetState replaces Waiting with its answer instead of being overwritten by it.
void SendHead() {
    auto head = g_queue.entries.begin();
    g_queue.inFlight = head;
    g_queue.hasInFlight = true;
    g_queue.state = kAchievementWaiting;
    switch (head->kind) {
        case kAchievementPost:
        case kAchievementPostAlt: g_sender->sendAchievement(head->kind, head->name.c_str(), head->value); break;
        case kAchievementScore:
        case kAchievementScoreAlt: g_sender->sendScore(head->kind, head->name.c_str(), FloatOfBits(head->value)); break;
        default:
            // A kind nobody can deliver would block the queue for ever.
            Remove(head);
            // Remove leaves the state at Waiting; Pause replaces it, so the machine counts down
            // and returns to Idle instead of waiting for an answer that no sender will give.
            Pause();
            break;
    }
}

}  // namespace

// A null sender brings back the default one, which keeps the post and leaves the machine in
// Waiting until an answer is set.
void AchievementCache_SetSender(const AchievementSender* sender) {
    g_sender = sender != nullptr ? sender : &kKeepingSender;
}

// hasInFlight is cleared with the list because clear() erases the node inFlight points at. The
// sender and the available flag are kept.
void AchievementCache_Reset() {
    g_queue.entries.clear();
    g_queue.hasInFlight = false;
    g_queue.state = kAchievementIdle;
    g_queue.countdown = 0;
}

namespace {

// Links a post at the tail unless the queue is full or its name too long;
// true when it was taken.
bool Append(uint32_t kind, std::string name, uint32_t value) {
    // The size is checked before the push, so the queue can reach kAchievementQueueLimit + 1
    // entries: with 2048 held a 2049th is still taken, and a 2050th is dropped.
    if (static_cast<int32_t>(g_queue.entries.size()) > kAchievementQueueLimit) return false;
    // The length is counted in bytes without the terminating 0, so a name of exactly 1024 bytes is
    // accepted.
    if (name.size() > kAchievementNameLimit) return false;
    g_queue.entries.push_back({kind, std::move(name), value});
    return true;
}

}  // namespace

void AchievementCache_Add(uint32_t kind, const char* name, uint32_t value) {
    // A null name is queued as an empty one. The file is rewritten only when the post was taken.
    if (Append(kind, name != nullptr ? name : "", value)) AchievementCache_Save();
}

// Writes the whole queue head first, including the entry in flight, in the record layout that Load
// parses; an empty queue hands over zero bytes.
bool AchievementCache_Save() {
    std::vector<uint8_t> bytes;
    for (const AchievementEntry& entry : g_queue.entries) {
        PutU32(&bytes, entry.kind);
        bytes.insert(bytes.end(), entry.name.begin(), entry.name.end());
        bytes.push_back(0);
        PutU32(&bytes, entry.value);
    }
    return LoadSave_WriteSaveFile(kAchievementCacheFile, bytes.data(), static_cast<int32_t>(bytes.size()));
}

void AchievementCache_Load() {
    // Loading only into an empty queue keeps posts that are both queued and in the file from being
    // queued twice.
    if (!g_queue.entries.empty()) return;
    int32_t size = 0;
    uint8_t* block = LoadSave_ReadSaveFile(kAchievementCacheFile, &size);
    if (block == nullptr) return;
    // A negative size is read as an empty file.
    size_t length = size > 0 ? static_cast<size_t>(size) : 0;
    size_t at = 0;
    while (at < length) {
        // Each length - at check comes before the read it guards, so a record cut off at any point
        // ends the loop without reading past the block. Example: 6 bytes left holding a kind and
        // "a\0" leave 0 bytes for the value, and the loop stops there.
        if (length - at < kKindBytes) break;
        uint32_t kind = GetU32(block + at);
        at += kKindBytes;
        // memchr looks only at the bytes left, so a name without its 0 byte ends the reading
        // instead of running off the block.
        const void* end = std::memchr(block + at, 0, length - at);
        if (end == nullptr) break;
        size_t nameLength = static_cast<size_t>(static_cast<const uint8_t*>(end) - (block + at));
        const char* name = reinterpret_cast<const char*>(block + at);
        at += nameLength + 1;
        if (length - at < kValueBytes) break;
        uint32_t value = GetU32(block + at);
        at += kValueBytes;
        // The file already holds every record taken: nothing is written here.
        Append(kind, std::string(name, nameLength), value);
    }
    MemoryManager::Free(block);
}

// Loading first matters because Load skips a non-empty queue: a post added before the file was
// read would otherwise keep the file's records out.
void AchievementCache_LoadOrAdd(uint32_t kind, const char* name, uint32_t value) {
    AchievementCache_Load();
    AchievementCache_Add(kind, name, value);
}

void AchievementCache_Process() {
    if (!g_queue.available || g_queue.entries.empty()) return;
    switch (g_queue.state) {
        case kAchievementIdle: SendHead(); break;
        // The in-flight head is removed, and the next call, back in Idle, sends the new head.
        case kAchievementDelivered:
            if (g_queue.hasInFlight) Remove(g_queue.inFlight);
            g_queue.state = kAchievementIdle;
            break;
        // A failed post goes to the tail so that the others are tried before it again; splice
        // within one list only relinks the node. The file is rewritten because the order changed.
        case kAchievementFailed:
            Pause();
            if (g_queue.hasInFlight) {
                g_queue.entries.splice(g_queue.entries.end(), g_queue.entries, g_queue.inFlight);
                g_queue.hasInFlight = false;
                AchievementCache_Save();
            }
            break;
        case kAchievementPause:
            if (g_queue.countdown > 0)
                --g_queue.countdown;
            else
                g_queue.state = kAchievementIdle;
            break;
        default: break;
    }
}

// Any value is stored as it is; a state the switch does not know makes Process do nothing until
// another state is set.
void AchievementCache_SetState(int32_t state) { g_queue.state = state; }
void Achievements_SetAvailable(bool available) { g_queue.available = available; }
bool Achievements_IsAvailable() { return g_queue.available; }

std::vector<AchievementEntry> AchievementCache_Entries() {
    return {g_queue.entries.begin(), g_queue.entries.end()};
}
int32_t AchievementCache_Count() { return static_cast<int32_t>(g_queue.entries.size()); }
int32_t AchievementCache_State() { return g_queue.state; }
int32_t AchievementCache_Countdown() { return g_queue.countdown; }
// Null once the entry has been delivered, moved to the tail after a failure, dropped, or cleared
// by Reset.
const AchievementEntry* AchievementCache_InFlight() { return g_queue.hasInFlight ? &*g_queue.inFlight : nullptr; }
