/*
 * Runs the game's preparation as a fixed table of steps. Each step is logged, put on the loading
 * screen at its percentage, then run, and the first failure shows its message and ends the
 * sequence. The constants, timelines and rooms steps call a function another module registers
 * through Prepare_SetStep, and they succeed while none is set. Every progress update draws the
 * loading image, ends one frame, starts the next and pumps platform messages. After the last step
 * the bar goes to 100 and LoadingBar_Finish clears input and shows the window.
 */
#include "resources/prepare.h"

#include <cstring>

#include "audio/sound_services.h"
#include "foundation/console.h"
#include "graphics/graphics.h"
#include "platform/message_box.h"
#include "platform/message_pump.h"
#include "platform/window.h"
#include "resources/game_file.h"
#include "resources/object.h"
#include "resources/options.h"
#include "resources/script.h"
#include "services/platform_services.h"
#include "world/input_state.h"
#include "world/main_window.h"

CLoadingBar g_LoadingBar;

namespace {

// Indexed by PrepareStepKind; a null entry makes RunProvided report success without doing
// anything.
PrepareStep g_steps[PREPARE_STEP_KINDS] = {};
// Rises only when GR_D3D_Finish_Frame returns true; LoadingBar_FramesPresented reads it.
int32_t g_framesPresented = 0;

bool RunProvided(PrepareStepKind kind) { return g_steps[kind] == nullptr || g_steps[kind](); }
bool PrepareConstants() { return RunProvided(PREPARE_CONSTANTS); }
bool PrepareTimelines() { return RunProvided(PREPARE_TIMELINES); }
bool PrepareRooms() { return RunProvided(PREPARE_ROOMS); }

// The sound hardware, the sound table, then the audio system's buffers;
// only the sound table's preparation can fail the step.
bool PrepareSounds() {
    Sound_InitHardware();
    // The result is held so that Audio_Prepare still runs when the sound table fails.
    bool ok = Sound_Prepare();
    Audio_Prepare();
    return ok;
}

// The graphics step's run function; it always returns true, so that step's null failure text is
// never reached.
bool Nothing() { return true; }

// The options' loading image (a texture-page entry of the game file),
// centred in the window by the entry's own size.
void DrawLoadingImage() {
    uint32_t offset = Game_Options().loadingImage;
    const uint8_t* bytes = Wad_At(offset, sizeof(TexturePageEntry));
    // No image is drawn when the file has no room for a whole entry at the options' offset.
    if (bytes == nullptr) return;
    // The options may name any offset, aligned or not: the entry is copied out.
    TexturePageEntry entry;
    memcpy(&entry, bytes, sizeof entry);
    // For a window 800 wide and an entry 300 wide, x is (800 - 300) / 2 = 250.
    float x = static_cast<float>((GR_Window_Get_Width() - entry.width) / 2);
    float y = static_cast<float>((GR_Window_Get_Height() - entry.height) / 2);
    GR_TPE_Draw(&entry, x, y);
}

// One step of the preparation.  Some steps log after the loading screen moved.
struct Step {
    const char* logLine;
    bool logAfterProgress;
    int32_t percent;
    const char* caption;
    bool (*run)();
    const char* failure;
};

// Steps run in array order with percentages rising from 54 to 90; the bar reaches 100 only in
// PrepareGame, after every step succeeded.
const Step kSteps[] = {
    {"Extension_Prepare() \n", false, 54, "Preparing extension packages", Extension_Prepare,
     "Failed to prepare extension packages."},
    {"Code_Constant_Prepare() \n", false, 56, "Preparing constants", PrepareConstants, "Failed to define the constants."},
    {"Script_Prepare() \n", false, 58, "Compiling scripts", Script_Prepare, "Failed to compile the scripts."},
    {"TimeLine_Prepare() \n", false, 70, "Compiling time line actions", PrepareTimelines,
     "Failed to compile the actions in the time lines."},
    {"Object_Prepare() \n", false, 72, "Compiling object actions", Object_Prepare,
     "Failed to compile the actions in the objects."},
    {"Room_Prepare() \n", false, 76, "Compiling object actions", PrepareRooms,
     "Failed to compile the actions in the objects."},
    {"Sound_Prepare() \n", true, 80, "Preparing sounds", PrepareSounds, "Failed to prepare the sounds."},
    {"InitGraphics() \n", true, 90, "Preparing graphics", Nothing, nullptr},
};

bool RunStep(const Step& step) {
    if (!step.logAfterProgress) dbg_csol.Output("%s", step.logLine);
    g_LoadingBar.SetProgress(step.percent, step.caption);
    // Steps with logAfterProgress (sound and graphics) log only after their loading frame is
    // presented.
    if (step.logAfterProgress) dbg_csol.Output("%s", step.logLine);
    if (step.run()) return true;
    // Returning false makes PrepareGame stop at once, so the steps after a failing one never run.
    MessageBox_Show("Quillmark", step.failure, MessageBoxButtons::Ok, MessageBoxAnswer::Ok, MessageBoxIcon::Error);
    return false;
}

}  // namespace

void CLoadingBar::Init() { percentage = 0; }

void CLoadingBar::SetProgress(int32_t percent, const char*) {
    percentage = percent;
    DrawLoadingImage();
    // Ending the current frame and opening the next means the frame count rises only when
    // finishing reports success.
    if (GR_D3D_Finish_Frame(true)) ++g_framesPresented;
    GR_D3D_Start_Frame();
    Platform_ProcessMessages();
}

void LoadingBar_Finish() {
    // Input gathered while loading is cleared before the window is shown.
    IO_Clear();
    PlatformWindow_Show();
}

bool PrepareGame() {
    for (const Step& step : kSteps)
        if (!RunStep(step)) return false;
    g_LoadingBar.SetProgress(100, "Ready");
    LoadingBar_Finish();
    dbg_csol.Output("Finished PrepareGame() \n");
    return true;
}

// kind must be below PREPARE_STEP_KINDS; passing null restores the default success.
void Prepare_SetStep(PrepareStepKind kind, PrepareStep step) { g_steps[kind] = step; }

int32_t LoadingBar_FramesPresented() { return g_framesPresented; }
