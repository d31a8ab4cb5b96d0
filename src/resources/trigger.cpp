/*
 * Holds the game's triggers in a global array where a trigger's slot index is its index.
 * Trigger_Load reads each used TRGR slot through CTrigger::LoadFromChunk; Trigger_Prepare then
 * compiles each condition (from its text, or from a code index in precompiled files); and Check
 * runs the compiled code against an instance. Each CTrigger owns its texts and its code, and the
 * table owns the triggers.
 */
#include "resources/trigger.h"

#include <cstdio>
#include <cstring>

#include "foundation/array.h"
#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "foundation/strings.h"
#include "resources/code_link.h"
#include "script/code.h"
#include "script/code_error.h"
#include "script/error_report.h"

namespace {

// Four 32-bit fields: the name offset at +0, the condition word at +4, the moment at +8 and the
// constant-name offset at +12.
constexpr uint32_t kEntryBytes = 16;
constexpr size_t kUnitNameSize = 256;
constexpr size_t kErrorSize = 1024;
// A condition counts as met only above this value, so 1 passes and 0.5 does not.
constexpr double kTrueAbove = 0.5;

cARRAY_CLASS<CTrigger> g_triggers;

// Replaces the field with a copy of the text (null frees it).
void SetText(char** field, const char* text) {
    // The old text is freed first, so each field owns at most one copy.
    if (*field != nullptr) MEM_FREE(*field);
    *field = text != nullptr ? String_Copy(text) : nullptr;
}

}  // namespace

void CTrigger::Clear() {
    delete m_code;
    m_code = nullptr;
    SetText(&m_name, nullptr);
    SetText(&m_condition, nullptr);
    SetText(&m_constant, nullptr);
    // Restores the defaults: the begin-step moment and no code index.
    m_moment = kTriggerMomentBeginStep;
    m_codeIndex = -1;
}

void CTrigger::SetName(const char* text) { SetText(&m_name, text); }
void CTrigger::SetCondition(const char* text) { SetText(&m_condition, text); }
void CTrigger::SetConstantName(const char* text) { SetText(&m_constant, text); }

void CTrigger::LoadFromStream(CStream* stream) {
    Clear();
    // Any version other than 800 stops the read here, leaving the trigger cleared.
    if (stream->ReadInteger() != kTriggerStreamVersion) return;
    stream->ReadString(&m_name);
    stream->ReadString(&m_condition);
    m_moment = stream->ReadInteger();
    stream->ReadString(&m_constant);
}

bool CTrigger::LoadFromChunk(const WadChunk& chunk, uint32_t entry) {
    Clear();
    if (!chunk.Contains(entry, kEntryBytes)) return Wad_Fail("a trigger entry runs past the TRGR chunk");
    const char* name = Wad_String(Wad_U32At(entry));
    const char* constant = Wad_String(Wad_U32At(entry + 12));
    if (name == nullptr || constant == nullptr) return Wad_Fail("a trigger's name lies outside the file");
    SetName(name);
    SetConstantName(constant);
    m_moment = Wad_I32At(entry + 8);
    // Only moments 0, 1 and 2 (step, begin step, end step) are accepted.
    if (m_moment < kTriggerMomentStep || m_moment > kTriggerMomentEndStep)
        return Wad_Fail("trigger %s is checked at an unknown moment %d", name, m_moment);
    uint32_t word = Wad_U32At(entry + 4);
    // In precompiled files the condition word is a code index rather than a text offset, so no
    // text is read.
    if (Wad_HasPrecompiledCode()) {
        m_codeIndex = static_cast<int32_t>(word);
        return true;
    }
    // An offset of 0 means no condition text, and GetCondition then gives "".
    if (word == 0) return true;
    const char* condition = Wad_String(word);
    if (condition == nullptr) return Wad_Fail("the condition of trigger %s lies outside the file", name);
    SetCondition(condition);
    return true;
}

bool CTrigger::Compile() {
    delete m_code;
    // Precompiled files get their code from the index stored at load time.
    if (Wad_HasPrecompiledCode()) {
        m_code = Code_FromIndex(m_codeIndex, false);
        return true;
    }
    char unit[kUnitNameSize];
    snprintf(unit, sizeof unit, "Trigger.%s", GetName());
    // For example, a trigger named "inside" compiles as unit "Trigger.inside".
    m_code = new CCode(GetCondition(), false);
    return m_code->Compile(unit);
}

bool CTrigger::Check(CInstance* instance) const {
    if (m_code == nullptr) return false;
    ScriptValue result = ScriptValue_Zero();
    bool ok = Code_Execute_Report(instance, instance, m_code, &result);
    // A failed run, a non-real result or a real of 0.5 or less all count as not met; the result is
    // freed in every case.
    bool met = ok && result.kind == VALUE_REAL && result.real > kTrueAbove;
    ScriptValue_Free(&result);
    return met;
}

// ---- the table ----------------------------------------------------------------------

bool Trigger_Load(const WadChunk& chunk) {
    WadList list;
    if (!Wad_CheckList(chunk, &list)) return false;
    // Runs only after the list has passed its check, so a bad chunk keeps the current triggers.
    Trigger_FreeAll();
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t entry = Wad_ListSlot(list, i);
        if (entry == 0) continue;
        // The slot number becomes the trigger's index, which trigger events use as their number.
        CTrigger* trigger = new CTrigger(static_cast<int32_t>(i));
        // Placed in the table before loading, so a trigger that fails to load is owned and freed
        // by the table.
        Trigger_Set(static_cast<int32_t>(i), trigger);
        if (!trigger->LoadFromChunk(chunk, entry)) return false;
    }
    return true;
}

bool Trigger_Prepare() {
    for (int32_t i = 0; i < g_triggers.length; ++i) {
        CTrigger* trigger = g_triggers[i];
        // Empty slots are skipped, and the first failing trigger ends the loop.
        if (trigger == nullptr || trigger->Compile()) continue;
        char text[kErrorSize];
        snprintf(text, sizeof text, "COMPILATION ERROR in Trigger: %s\n%s", trigger->GetName(),
                 Code_Error_LastText());
        Error_Show(text, true);
        return false;
    }
    return true;
}

int32_t Trigger_Count() {
    int32_t count = 0;
    // Counts only filled slots, so with slots 0 and 3 filled this gives 2 while Trigger_SlotCount
    // gives 4.
    for (int32_t i = 0; i < g_triggers.length; ++i) count += g_triggers[i] != nullptr;
    return count;
}

int32_t Trigger_SlotCount() { return g_triggers.length; }

bool Trigger_Exists(int32_t index) { return Trigger_Data(index) != nullptr; }

CTrigger* Trigger_Data(int32_t index) { return g_triggers.Get(index); }

const char* Trigger_GetName(int32_t index) {
    CTrigger* trigger = Trigger_Data(index);
    return trigger != nullptr ? trigger->GetName() : nullptr;
}

int32_t Trigger_Find(const char* constantName) {
    if (constantName == nullptr) return -1;
    for (int32_t i = 0; i < g_triggers.length; ++i)
        if (g_triggers[i] != nullptr && strcmp(g_triggers[i]->GetConstantName(), constantName) == 0) return i;
    return -1;
}

void Trigger_FreeAll() { g_triggers.Free(); }

void Trigger_Set(int32_t index, CTrigger* trigger) {
    // A negative index cannot be stored, so the trigger is destroyed and the table stays
    // unchanged.
    if (index < 0) {
        delete trigger;
        return;
    }
    if (index >= g_triggers.length) g_triggers.setLength(index + 1);
    // A trigger already in the slot is destroyed and replaced.
    delete g_triggers[index];
    g_triggers[index] = trigger;
}
