#include "world/main_loop.h"

#include <cstring>

#include "audio/sound_services.h"
#include "foundation/console.h"
#include "foundation/file_system.h"
#include "foundation/memory_manager.h"
#include "foundation/timer.h"
#include "graphics/graphics.h"
#include "graphics/gr_core.h"
#include "graphics/profiler.h"
#include "graphics/transition.h"
#include "services/dialog_overlay.h"
#include "services/platform_services.h"
#include "world/command_line.h"
#include "world/game_flow.h"
#include "world/input_recording.h"
#include "world/input_state.h"
#include "world/main_window.h"
#include "world/room_draw.h"
#include "world/saved_game.h"
#include "world/startup.h"

bool g_RunFlag = false;
bool g_Paused = false;
bool g_DrawFlag = true;
int32_t g_RoomChangeCode = kRoomChangeNone;
CRoom* g_RunRoom = nullptr;
int32_t g_StepCounter = 0;
int32_t g_Fps = 0;
bool g_DisplayResetRequest = false;
char* g_LoadFileName = nullptr;
bool g_RunEndedByFatalError = false;
bool g_QuitReceived = false;
RunValues g_RunValues = {};

namespace {

int32_t g_frameCounter = 0;
int64_t g_frameMark = 0;
int64_t g_secondMark = 0;
int64_t g_loopEntered = 0;
uint64_t g_eventStamp = 0;

void FreeString(char** slot) {
    if (*slot != nullptr) MEM_FREE(*slot);
    *slot = nullptr;
}

int CurrentSpeed() {
    if (g_RunRoom == nullptr) return kRunNoRoomSpeed;
    if (Room_GetSpeed(g_RunRoom) < 1) Room_SetSpeed(g_RunRoom, 1);
    return Room_GetSpeed(g_RunRoom);
}

// Sleeps out the frame's budget and counts the frame for the fps value.  The
// frame mark advances by the planned time (now plus the sleep), so a late
// frame shortens the next sleep instead of adding up.
void PaceFrame() {
    int64_t now = Timing_Time();
    if (now < g_frameMark) g_frameMark = now;
    int64_t sleep = Run_FrameBudget(now, g_frameMark, CurrentSpeed());
    // A game with time to spare shows its last frame before sleeping, as
    // soon as it is finished; only a game running behind lets the frame's
    // rasterization overlap the next step.
    if (sleep > 0 && GR_D3D_Show_Pending_Frame()) {
        now = Timing_Time();
        if (now < g_frameMark) g_frameMark = now;
        sleep = Run_FrameBudget(now, g_frameMark, CurrentSpeed());
    }
    Timing_WaitFor(sleep);
    g_frameMark = now + sleep;
    if (g_frameMark < g_secondMark) g_secondMark = g_frameMark;
    if (g_frameMark / kMicrosecondsPerSecond > g_secondMark / kMicrosecondsPerSecond) {
        g_Fps = g_frameCounter;
        g_frameCounter = 0;
        g_secondMark = g_frameMark;
    }
    ++g_frameCounter;
}

void LoadRequestedGame() {
    g_RoomChangeCode = kRoomChangeNone;
    IO_Clear();
    if (g_LoadFileName != nullptr) Command_LoadGame(g_LoadFileName);
}

// The room being left, drawn once more for a transition: the pending room
// change would keep it from drawing.
void DrawLeavingRoom() {
    int32_t pending = g_RoomChangeCode;
    g_RoomChangeCode = kRoomChangeNone;
    Room_Draw(g_RunRoom);
    g_RoomChangeCode = pending;
}

// Acts on the room-change code after a step.  Answers false when the run ended.
bool ActOnRoomChange() {
    switch (g_RoomChangeCode) {
        case kRoomChangeNone: return true;
        case kRoomChangeFatalError: g_RunEndedByFatalError = true; [[fallthrough]];
        case kRoomChangeEndGame: g_RunFlag = false; return false;
        case kRoomChangeRestart:
            EndGame();
            if (!StartGame()) g_RunFlag = false;
            return g_RunFlag;
        case kRoomChangeLoadGame: LoadRequestedGame(); return true;
        default: {
            int room = g_RoomChangeCode;
            // With a transition the room being left is drawn into one picture
            // and the room's first drawing on entry into the other.
            const int kind = g_RunValues.transitionKind;
            const bool transition = g_DrawFlag && kind >= kTransitionFirst && kind <= kTransitionLast;
            if (transition) GR_Transition_Start(kind, DrawLeavingRoom);
            EndRoom(false);
            StartRoom(room, false);
            if (transition) GR_Transition_Finish(g_RunRoom != nullptr ? Room_GetSpeed(g_RunRoom) : kRunNoRoomSpeed);
            return true;
        }
    }
}

void ResetDisplayIfRequested() {
    if (!g_DisplayResetRequest) return;
    Window_ApplyRequestedState();
    // The core's reset: surfaces do not outlive it.
    GR_D3D_Reset();
    g_DisplayResetRequest = false;
}

}  // namespace

void Run_InitCaptionStrings() {
    Run_FreeStrings();
    g_RunValues.score = 0;
    g_RunValues.lives = -1;
    g_RunValues.health = 100.0;
    g_RunValues.showScore = true;
    g_RunValues.showLives = false;
    g_RunValues.showHealth = false;
    g_RunValues.captionsSet = false;
    g_RunValues.captionScore = File_CopyText("Score: ");
    g_RunValues.captionLives = File_CopyText("Lives: ");
    g_RunValues.captionHealth = File_CopyText("Health: ");
    g_RunValues.cursorSprite = -1;
    g_RunValues.viewCurrent = 0;
    g_RunValues.transitionKind = 0;
}

void Run_FreeStrings() {
    FreeString(&g_RunValues.captionScore);
    FreeString(&g_RunValues.captionLives);
    FreeString(&g_RunValues.captionHealth);
    FreeString(&g_LoadFileName);
}

int64_t Run_FrameBudget(int64_t now, int64_t frameMark, int speed) {
    if (speed < 1) speed = 1;
    double budget = static_cast<double>(kMicrosecondsPerSecond) / speed - static_cast<double>(now - frameMark);
    if (budget < 0) budget = 0;
    int64_t sleep = static_cast<int64_t>(budget);
    return sleep > kRunMaxFrameSleep ? kRunMaxFrameSleep : sleep;
}

bool RunStart() {
    if (!g_RunFlag) {
        g_RunFlag = true;
        // A game that cannot start (its extensions failed, or its first room
        // could not be entered) ends the run: frames without a room would
        // only spin.
        if (!StartGame() || g_RunRoom == nullptr) {
            dbg_csol.Output("The game could not be started.\n");
            g_RunFlag = false;
            return false;
        }
    }
    g_RunFlag = true;
    g_Paused = false;
    Timing_Init();
    g_frameMark = g_secondMark = Timing_Time();
    g_Fps = 0;
    g_frameCounter = 0;
    ProcessMessages();
    dbg_csol.Output("**********************************.\n");
    dbg_csol.Output("Entering main loop.\n");
    dbg_csol.Output("**********************************.\n");
    dbg_csol.Output("Current Memory Stats\n");
    MemoryManager::DumpTotals();
    g_loopEntered = Timing_Time();
    return true;
}

void RunEnd() {
    g_RunFlag = false;
    g_Paused = false;
    if (g_RunSettings.debugMode) return;
    // The game itself is ended once, by the entry when the loop stops:
    // ending it here too would run the extensions' finalisers twice.
    Debug_ShowWindow(0);
    PostQuit();
}

int RunFrame() {
    MemoryManager::CountEvent();
    PaceFrame();
    Sound_Tick();
    if (!g_Paused) {
        ResetDisplayIfRequested();
        GR_D3D_Start_Frame();
        DoAStep();
        Window_RefreshCaption();
        IO_DrawVirtualButtons();
        DialogOverlay_Draw();
        GR_D3D_Finish_Frame(g_RoomChangeCode < 0 && g_DrawFlag, true);
        SavedGame_CollectBackgroundSave();
        if (!ActOnRoomChange()) return kRunNoRoomSpeed;
    }
    if (g_Paused && g_RunSettings.debugMode) Debug_Update();
    if (g_RunSettings.debugMode) Debug_ServeRequests();
    Overlay_SetPaused(g_Paused);
    return CurrentSpeed();
}

void RunFrameDebug() {
    ProcessMessages();
    DoAStep();
    Window_RefreshCaption();
    if (g_RoomChangeCode == kRoomChangeNone && g_DrawFlag) {
        GR_D3D_Finish_Frame(true);
        GR_D3D_Start_Frame();
    }
    bool ending = g_RoomChangeCode == kRoomChangeEndGame || g_RoomChangeCode == kRoomChangeFatalError;
    bool changed = g_RoomChangeCode != kRoomChangeNone;
    SavedGame_CollectBackgroundSave();
    ActOnRoomChange();
    if (changed && !ending) ProcessMessages();
}

void Run_DebugStep() {
    if (g_RunFlag && g_Paused) RunFrameDebug();
}

void Run_SetCurrentRoom(CRoom* room) { g_RunRoom = room; }

uint64_t Run_NextEventStamp() { return g_eventStamp++; }

void Run_RequestLoadGame(const char* fileName) {
    FreeString(&g_LoadFileName);
    g_LoadFileName = File_CopyText(fileName);
    g_RoomChangeCode = kRoomChangeLoadGame;
}
