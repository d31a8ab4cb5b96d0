#pragma once
// Games made by quillpack, loaded and run in the test process: both passes,
// the preparation of objects and rooms, then the real main loop's frames.
//
// Until the command layer exists, a few test built-ins stand in for the
// commands the games need (each does what its command does):
//   t_create(object)  a new instance at (0, 0) with its create event; its id
//   t_destroy()       self's destroy event, then self is marked destroyed
//   t_goto(room)      requests a change to the room
//   t_restart()       requests a restart
//   t_alarm(i, n)     self's alarm i = n
//   t_persist()       self becomes persistent
//   t_id()            self's id
//   t_step()          the step counter
//   t_count()         how often t_count was called before in this test
// Games print through show_debug_message with a "> " prefix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/general_families.h"
#include "resources/chunk_hooks.h"
#include "resources/event_table.h"
#include "resources/game_file.h"
#include "resources/object.h"
#include "resources/path.h"
#include "resources/timeline.h"
#include "resources/trigger.h"
#include "script/function_table.h"
#include "script/script_value.h"
#include "script/variables.h"
#include "support/test_support.h"
#include "world/event.h"
#include "world/game_flow.h"
#include "world/game_room.h"
#include "world/input_state.h"
#include "world/instance.h"
#include "world/main_loop.h"
#include "world/room.h"
#include "world/room_table.h"

namespace gametest {

inline double Arg(ScriptValue* args, int i) { return args[i].real; }

inline void TCreate(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue* args) {
    if (g_RunRoom == nullptr) return;
    CInstance* instance = g_RunRoom->AddNewInstance(0, 0, static_cast<int32_t>(Arg(args, 0)));
    Perform_Event(instance, instance, instance->GetObjectIndex(), EVENT_CREATE, 0);
    instance->createDone = true;
    ScriptValue_SetReal(result, instance->GetId());
}
inline void TDestroy(ScriptValue*, CInstance* self, CInstance*, int32_t, ScriptValue*) {
    if (self->destroyBegun) return;
    self->destroyBegun = true;
    Perform_Event(self, self, self->GetObjectIndex(), EVENT_DESTROY, 0);
    self->markedForDeletion = true;
}
inline void TGoto(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue* args) {
    g_RoomChangeCode = static_cast<int32_t>(Arg(args, 0));
}
inline void TRestart(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {
    g_RoomChangeCode = kRoomChangeRestart;
}
inline void TAlarm(ScriptValue*, CInstance* self, CInstance*, int32_t, ScriptValue* args) {
    self->SetAlarm(static_cast<int32_t>(Arg(args, 0)), static_cast<int32_t>(Arg(args, 1)));
}
inline void TPersist(ScriptValue*, CInstance* self, CInstance*, int32_t, ScriptValue*) { self->persistent = true; }
inline void TId(ScriptValue* result, CInstance* self, CInstance*, int32_t, ScriptValue*) {
    ScriptValue_SetReal(result, self->GetId());
}
inline void TStep(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    ScriptValue_SetReal(result, g_StepCounter);
}

inline int32_t& CallCount() {
    static int32_t count = 0;
    return count;
}
inline void TCount(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    ScriptValue_SetReal(result, CallCount()++);
}

inline void RegisterBuiltins() {
    struct Entry {
        const char* name;
        BuiltinHandler handler;
        int32_t count;
    };
    static const Entry kEntries[] = {
        {"t_create", TCreate, 1}, {"t_destroy", TDestroy, 0}, {"t_goto", TGoto, 1}, {"t_restart", TRestart, 0},
        {"t_alarm", TAlarm, 2},   {"t_persist", TPersist, 0}, {"t_id", TId, 0},     {"t_step", TStep, 0},
        {"t_count", TCount, 0},
    };
    int32_t id;
    if (!Function_Find("show_debug_message", &id)) InitMiscFunctions();
    if (!Function_Find("game_end", &id)) InitGameFunctions();
    if (!Function_Find("string", &id)) InitMathFunctions();
    for (const Entry& entry : kEntries)
        if (!Function_Find(entry.name, &id)) Function_Add(entry.name, entry.handler, entry.count);
}

// The lines printed with the "> " prefix, in order.
inline std::vector<std::string> GameLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = output.find("> ", at)) != std::string::npos) {
        size_t end = output.find('\n', at);
        lines.push_back(output.substr(at + 2, end - at - 2));
        at = end;
    }
    return lines;
}

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterBuiltins();
        CallCount() = 0;
        Run_InitCaptionStrings();
        IO_Init();
        Variable_Init();
        g_RunFlag = false;
        g_Paused = false;
        g_RunEndedByFatalError = false;
        g_RoomChangeCode = kRoomChangeNone;
    }
    void TearDown() override {
        GameRoom_FreeAll();
        Object_FreeAll();
        TimeLine_Free();
        Trigger_FreeAll();
        Path_Free();
        Wad_Free();
        Run_FreeStrings();
        IO_End();
        g_RunFlag = false;
        g_RunRoom = nullptr;
    }
    // Loads and prepares a game; the run does not start yet.
    void Load(const std::string& json) {
        m_bytes = qmtest::PackBytes(json);
        ASSERT_FALSE(m_bytes.empty());
        ASSERT_TRUE(Code_LoadFromWad(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()))) << Wad_LastError();
        ASSERT_TRUE(Wad_ProcessChunks(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()))) << Wad_LastError();
        ASSERT_TRUE(TimeLine_Prepare() && Trigger_Prepare());
        ASSERT_TRUE(Object_Prepare());
        ASSERT_TRUE(Room_Prepare());
    }
    // Starts the run and runs frames until the run ends or `frames` passed;
    // returns the game's lines.
    std::vector<std::string> Run(int frames) {
        testing::internal::CaptureStdout();
        if (RunStart())
            for (int i = 0; i < frames && g_RunFlag; ++i) RunFrame();
        return GameLines(testing::internal::GetCapturedStdout());
    }
    // More frames of a run already started.
    std::vector<std::string> More(int frames) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < frames && g_RunFlag; ++i) RunFrame();
        return GameLines(testing::internal::GetCapturedStdout());
    }

    std::vector<uint8_t> m_bytes;
};

}  // namespace gametest
