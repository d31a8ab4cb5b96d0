#pragma once
// Game preparation: after both passes over the game file every module
// compiles or builds what it loaded, in a fixed order, while the loading
// screen shows the progress.  Each step logs its line, sets the loading
// screen to its percentage (one frame presented), then runs; a failing step
// shows its message in a message box and the preparation stops.
#include <cstdint>

// The loading screen's state: the percentage of the last step.
struct CLoadingBar {
    int32_t percentage = 0;

    // Called at the end of pass 2: nothing is drawn until the first step.
    void Init();
    // Stores the percentage and presents one frame of the loading screen.
    // The caption is not drawn.
    void SetProgress(int32_t percent, const char* caption);
};
extern CLoadingBar g_LoadingBar;

// Frees the loading screen, clears the input state and shows the window.
void LoadingBar_Finish();

// The preparation sequence; false (after its message box) when a step fails.
bool PrepareGame();

// A step's work that another module provides: constants, timelines, rooms.
// Each is set by its module when it exists; until then the step succeeds.
enum PrepareStepKind {
    PREPARE_CONSTANTS,
    PREPARE_TIMELINES,
    PREPARE_ROOMS,
    PREPARE_STEP_KINDS,
};
using PrepareStep = bool (*)();
void Prepare_SetStep(PrepareStepKind kind, PrepareStep step);

// Counts the frames the loading screen presented (tests).
int32_t LoadingBar_FramesPresented();
