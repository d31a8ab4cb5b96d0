#pragma once
// CTrigger: a named condition in QSL (code whose return value is tested),
// with the constant name by which games refer to it and the moment of the
// step at which it is checked (0 the step, 1 the begin step, 2 the end step).
// Objects respond to a trigger with a trigger event whose number is the
// trigger's index.
//
// TRGR chunk: an offset list of entries {name, condition (offset of its text,
// or its code index when the file carries precompiled code), i32 moment,
// constant name}.
#include <cstdint>

#include "resources/game_file.h"

class CCode;
class CInstance;
class CStream;

constexpr int32_t kTriggerMomentStep = 0;
constexpr int32_t kTriggerMomentBeginStep = 1;
constexpr int32_t kTriggerMomentEndStep = 2;
// The only stream form of a trigger this runtime reads.
constexpr int32_t kTriggerStreamVersion = 800;

class CTrigger {
public:
    explicit CTrigger(int32_t index) : m_index(index) {}
    virtual ~CTrigger() { Clear(); }
    CTrigger(const CTrigger&) = delete;
    CTrigger& operator=(const CTrigger&) = delete;

    // Deletes the code and the three texts; moment 1.
    void Clear();
    // Each copies the text into its field; null frees the field.
    void SetName(const char* text);
    void SetCondition(const char* text);
    void SetConstantName(const char* text);
    void SetMoment(int32_t moment) { m_moment = moment; }
    // Clear, then version 800 {name, condition, moment, constant}; another
    // version reads nothing more.
    void LoadFromStream(CStream* stream);
    // The TRGR entry at a file offset inside `chunk`; false (Wad_Fail has the
    // reason) when damaged.
    bool LoadFromChunk(const WadChunk& chunk, uint32_t entry);
    // Makes the code (as "Trigger.<name>"); false when it does not compile,
    // with the error left for the caller to report.
    bool Compile();
    // Runs the condition for an instance: true when it returns a real above
    // 0.5.  A failing condition is reported and counts as false.
    bool Check(CInstance* instance) const;

    const char* GetName() const { return m_name != nullptr ? m_name : ""; }
    const char* GetCondition() const { return m_condition != nullptr ? m_condition : ""; }
    const char* GetConstantName() const { return m_constant != nullptr ? m_constant : ""; }
    int32_t GetMoment() const { return m_moment; }
    int32_t GetIndex() const { return m_index; }
    CCode* GetCode() const { return m_code; }

private:
    char* m_name = nullptr;       // owned
    char* m_condition = nullptr;  // owned
    CCode* m_code = nullptr;      // owned
    char* m_constant = nullptr;   // owned
    int32_t m_moment = kTriggerMomentBeginStep;
    int32_t m_index;
    int32_t m_codeIndex = -1;  // precompiled files only
};

// The TRGR reader: the table holds one trigger per used slot.
bool Trigger_Load(const WadChunk& chunk);
// Compiles every trigger; the first failure is a fatal report
// "COMPILATION ERROR in Trigger: <name>\n<error>" and gives false.
bool Trigger_Prepare();
int32_t Trigger_Count();
// One more than the highest index that may hold a trigger (0 when none).
int32_t Trigger_SlotCount();
bool Trigger_Exists(int32_t index);
CTrigger* Trigger_Data(int32_t index);
// The name, or null when there is no such trigger.
const char* Trigger_GetName(int32_t index);
// The first trigger (in index order) whose constant name is equal, or -1.
int32_t Trigger_Find(const char* constantName);
// Destroys every trigger.
void Trigger_FreeAll();
// Adds a trigger at the index (replacing one there); the table owns it.
void Trigger_Set(int32_t index, CTrigger* trigger);
