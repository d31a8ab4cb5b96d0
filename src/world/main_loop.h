#pragma once
// The main loop's frame and the run globals that the frame and the step share.
#include <cstdint>

struct CRoom;

// Room-change codes: one global that built-ins set during a step and that
// the frame acts on after it.  0 or more is the index of the room to go to.
constexpr int32_t kRoomChangeNone = -1;
constexpr int32_t kRoomChangeEndGame = -100;
constexpr int32_t kRoomChangeRestart = -200;
constexpr int32_t kRoomChangeLoadGame = -300;
constexpr int32_t kRoomChangeFatalError = -400;  // also the error reporter's kRoomChangeFatalEnd

// The room speed the frame answers when there is no room.
constexpr int kRunNoRoomSpeed = 60;
constexpr int64_t kMicrosecondsPerSecond = 1000000;
// One frame never sleeps longer than this, whatever the speed.
constexpr int64_t kRunMaxFrameSleep = kMicrosecondsPerSecond;

extern bool g_RunFlag;              // true while the main loop goes on
extern bool g_Paused;               // set by the debug window: no step runs
extern bool g_DrawFlag;             // false: rooms are not drawn nor frames presented
extern int32_t g_RoomChangeCode;    // kRoomChange*, or a room index
extern CRoom* g_RunRoom;            // the running room; null between games
extern int32_t g_StepCounter;       // steps since the game started
extern int32_t g_Fps;               // frames in the last whole second
extern bool g_DisplayResetRequest;  // a window or display change waits for the next frame
extern char* g_LoadFileName;        // the file game_load asked for (memory manager)
extern bool g_RunEndedByFatalError; // the run ended through kRoomChangeFatalError
extern bool g_QuitReceived;         // the quit message was pumped (the window closed)

// Values the built-in variables read and write.
struct RunValues {
    double score;
    double lives;
    double health;
    bool showScore, showLives, showHealth;
    // The game has set its own captions (action_set_caption, or a script
    // writing one of the six caption variables): from then on the window
    // caption shows the score, lives and health it asks for.
    bool captionsSet;
    char* captionScore;   // memory manager
    char* captionLives;
    char* captionHealth;
    int32_t cursorSprite;
    int32_t viewCurrent;
    int32_t transitionKind;
};
extern RunValues g_RunValues;

// The run globals' start values (start-up).
void Run_InitCaptionStrings();
// Frees the captions and the load file name (shutdown).
void Run_FreeStrings();

// Enters the main loop: starts the game when it is not running, sets the
// loop's timing.  False when the game could not start: the run then ends
// instead of running frames without a room.
bool RunStart();
// Leaves the main loop at the debug window's request.
void RunEnd();
// One frame; answers the current room's speed, or kRunNoRoomSpeed.
int RunFrame();
// One step while paused in debug mode.
void Run_DebugStep();
void RunFrameDebug();

void Run_SetCurrentRoom(CRoom* room);
uint64_t Run_NextEventStamp();
// Keeps the file that game_load asked for (a copy) and requests the load.
void Run_RequestLoadGame(const char* fileName);

// The frame's pacing, on its own so that it can be checked without a clock:
// from the time now, the frame mark and the room speed, the microseconds to
// sleep (0 when the frame is late, at most kRunMaxFrameSleep).  A speed
// below 1 counts as 1.
int64_t Run_FrameBudget(int64_t now, int64_t frameMark, int speed);
