// The action family, first half: motion, objects, sprites, sounds, rooms,
// timing, the game, resources, the relative flag and inheritance; and the
// family's registration (the rest of the family is function_action_more.cpp).
#include "builtins/function_action.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/audio_system.h"
#include "audio/sound_table.h"
#include "builtins/media_families.h"
#include "foundation/confined_file.h"
#include "foundation/file_system.h"
#include "foundation/int_math.h"
#include "foundation/random.h"
#include "foundation/timer.h"
#include "graphics/gr_core.h"
#include "graphics/graphics.h"
#include "platform/message_box.h"
#include "resources/background.h"
#include "resources/event_table.h"
#include "resources/object.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"
#include "script/error_report.h"
#include "script/event_context.h"
#include "script/function_table.h"
#include "world/command.h"
#include "world/event.h"
#include "world/game_room.h"
#include "world/input_state.h"
#include "world/instance.h"
#include "world/main_loop.h"
#include "world/main_window.h"
#include "world/motion_planning.h"
#include "world/room.h"
#include "world/room_draw.h"
#include "world/room_table.h"
#include "world/startup.h"

// Gives a handler the built-in signature of result, self, other, argc and args. Every parameter is
// marked maybe-unused so each handler can ignore any of them.
#define ACTION_HANDLER(name) \
    void name([[maybe_unused]] ScriptValue* result, [[maybe_unused]] CInstance* self, \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

namespace {

// Short forms of the ActionArg readers at the end of the file: Int rounds to the nearest integer,
// Float narrows the real, and Flag is on from 0.5.
double Real(int32_t argc, const ScriptValue* args, int32_t i) { return ActionArg_Real(argc, args, i); }
int32_t Int(int32_t argc, const ScriptValue* args, int32_t i) { return ActionArg_Int(argc, args, i); }
float Float(int32_t argc, const ScriptValue* args, int32_t i) { return ActionArg_Float(argc, args, i); }
bool Flag(int32_t argc, const ScriptValue* args, int32_t i) { return ActionArg_Flag(argc, args, i); }
// The value, plus the current one while the relative flag is on.
float Relative(float value, float current) { return Action_Relative() ? value + current : value; }

// action_move's directions: the nine characters read as a keypad from its
// bottom row up; the centre (index 4) stops the instance.
constexpr int32_t kKeypadKeys = 9;
constexpr int32_t kKeypadCentre = 4;
// "000000001" allows only index 8, the top-right key, giving 45. Index 5 (right) and the centre
// both give 0, but only the centre also stops the instance.
constexpr float kKeypadDirections[kKeypadKeys] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
// action_move_random gives up after this many places that are not free.
constexpr int32_t kMoveRandomTries = 99;
// The objects action_create_object_random draws from.
constexpr int32_t kRandomObjects = 4;
// Alarms 0 to 11; F_ActionSetAlarm ignores any other number.
constexpr int32_t kAlarmCount = 12;
// A real shown by action_message is written into a text of this size.
constexpr size_t kMessageRealSize = 64;
// action_sleep's milliseconds become microseconds.
constexpr double kMicrosecondsPerMillisecond = 1000;

// ---- motion ------------------------------------------------------------------------

ACTION_HANDLER(F_ActionMove) {
    const char* directions = MathArg_Text(argc, args, 0);
    // Anything other than a text of exactly nine characters is reported, and nothing changes.
    if (directions == nullptr || std::strlen(directions) != kKeypadKeys) {
        Error_Show_Action("Wrong argument to action_move().", false);
        return;
    }
    // With no '1' in the text there is no key to draw and the loop below could not end, so the
    // action does nothing, not even set the speed.
    if (self == nullptr || std::strchr(directions, '1') == nullptr) return;
    // The speed is set before the draw, and the relative flag adds it to the current speed.
    self->SetSpeed(Relative(Float(argc, args, 1), self->GetSpeed()));
    int32_t key = 0;
    // Draws among all nine keys until it hits one marked '1', so each allowed direction is equally
    // likely.
    do {
        key = static_cast<int32_t>(Random_Int(kKeypadKeys));
    } while (directions[key] != '1');
    self->SetDirection(kKeypadDirections[key]);
    // The centre leaves direction 0 and cancels the speed just given.
    if (key == kKeypadCentre) self->SetSpeed(0);
}

ACTION_HANDLER(F_ActionSetMotion) {
    if (self == nullptr) return;
    // Relative hands direction and speed to AddMotion instead of replacing the motion.
    if (Action_Relative()) {
        self->AddMotion(Float(argc, args, 0), Float(argc, args, 1));
        return;
    }
    self->SetDirection(Float(argc, args, 0));
    self->SetSpeed(Float(argc, args, 1));
}

ACTION_HANDLER(F_ActionSetHSpeed) {
    if (self != nullptr) self->SetHSpeed(Relative(Float(argc, args, 0), self->GetHSpeed()));
}
ACTION_HANDLER(F_ActionSetVSpeed) {
    if (self != nullptr) self->SetVSpeed(Relative(Float(argc, args, 0), self->GetVSpeed()));
}
ACTION_HANDLER(F_ActionSetGravity) {
    if (self == nullptr) return;
    // Argument 0 is the direction and argument 1 the strength, and each is made relative on its
    // own.
    self->gravity_direction = Relative(Float(argc, args, 0), self->gravity_direction);
    self->gravity = Relative(Float(argc, args, 1), self->gravity);
}
ACTION_HANDLER(F_ActionSetFriction) {
    if (self != nullptr) self->friction = Relative(Float(argc, args, 0), self->friction);
}

ACTION_HANDLER(F_ActionMovePoint) {
    if (self == nullptr) return;
    float x, y;
    // The target is offset by the instance's position when the flag is on; argument 2 is the
    // speed.
    Action_Position(self, argc, args, 0, &x, &y);
    Command_MoveTowardsPoint(self, x, y, Float(argc, args, 2));
}

ACTION_HANDLER(F_ActionMoveTo) {
    if (self == nullptr) return;
    float x, y;
    Action_Position(self, argc, args, 0, &x, &y);
    self->SetPosition(x, y);
}

ACTION_HANDLER(F_ActionMoveStart) {
    if (self != nullptr) self->SetPosition(self->xstart, self->ystart);
}

// The span of one axis in which the instance's box stays in the room.
struct Span {
    // right can be below left when the instance's box is wider than the room, and RandomIn handles
    // that case.
    int32_t left, right;
};

// A random place in the span; an empty or inverted span gives its start (a
// random integer below 0 does not exist).
int32_t RandomIn(const Span& span) {
    // Computed in 64 bits so the subtraction cannot overflow. Left 10 and right 30 give a width of
    // 20, which is handed to Random_Int and added to 10.
    int64_t width = int64_t(span.right) - span.left;
    if (width <= 0) return span.left;
    // The width is capped at INT32_MAX so it fits Random_Int's argument.
    return span.left + static_cast<int32_t>(Random_Int(static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX))));
}

int32_t Snapped(int32_t value, int32_t snap) {
    // Rounds down to a multiple of snap: 37 with snap 16 gives floor(2.3125)*16 = 32, and -5 gives
    // -16. A snap of 0 or less leaves the value.
    return snap > 0 ? static_cast<int32_t>(std::floor(double(value) / snap) * snap) : value;
}

ACTION_HANDLER(F_ActionMoveRandom) {
    if (self == nullptr || g_RunRoom == nullptr) return;
    Span xs{0, g_RunRoom->width}, ys{0, g_RunRoom->height};
    // Without a sprite or mask the range is the whole room. With one, the range is shifted by the
    // box's offsets so the box stays inside the room.
    if (Sprite_Exists(self->GetSpriteIndex()) || Sprite_Exists(self->GetMaskIndex())) {
        self->ComputeBoundingBox();
        int32_t x = int_math::RoundToInt32(self->GetX()), y = int_math::RoundToInt32(self->GetY());
        // x 100 with box left 90 and right 120 in a 640-wide room gives 10 to 620: at 10 the box
        // starts at 0, and at 620 it ends at 640.
        xs = {x - self->GetBBoxLeft(), g_RunRoom->width + x - self->GetBBoxRight()};
        ys = {y - self->GetBBoxTop(), g_RunRoom->height + y - self->GetBBoxBottom()};
    }
    // Snapping happens after the draw and rounds down, so a snapped place can lie before the
    // range's start: start 10 with snap 16 can give 0.
    int32_t hsnap = Int(argc, args, 0), vsnap = Int(argc, args, 1);
    // After 99 places that are not free the instance stays where it is.
    for (int32_t i = 0; i < kMoveRandomTries; ++i) {
        float x = static_cast<float>(Snapped(RandomIn(xs), hsnap));
        float y = static_cast<float>(Snapped(RandomIn(ys), vsnap));
        if (Command_PlaceFree(self, x, y)) {
            self->SetPosition(x, y);
            return;
        }
    }
}

ACTION_HANDLER(F_ActionSnap) {
    if (self != nullptr) Command_Snap(self, Real(argc, args, 0), Real(argc, args, 1));
}

ACTION_HANDLER(F_ActionWrap) {
    if (self == nullptr) return;
    int32_t direction = Int(argc, args, 0);
    // The first flag is on for 0 and 2 and the second for 1 and 2; any other value passes both
    // off.
    Command_Wrap(self, direction == 0 || direction == 2, direction == 1 || direction == 2);
}

ACTION_HANDLER(F_ActionReverseXDir) {
    if (self != nullptr) self->SetHSpeed(-self->GetHSpeed());
}
ACTION_HANDLER(F_ActionReverseYDir) {
    if (self != nullptr) self->SetVSpeed(-self->GetVSpeed());
}

ACTION_HANDLER(F_ActionMoveContact) {
    if (self != nullptr) Command_MoveContact(self, Real(argc, args, 0), Real(argc, args, 1), Flag(argc, args, 2));
}

ACTION_HANDLER(F_ActionBounce) {
    // The second argument counts only when it is exactly 1, so 0.9 and 2 both pass false.
    if (self != nullptr) Command_Bounce(self, Flag(argc, args, 0), Real(argc, args, 1) == 1);
}

ACTION_HANDLER(F_ActionPath) {
    if (self == nullptr) return;
    // Argument 3 on means absolute, and StartPath receives the opposite. The path, speed and
    // argument 2 are passed through, and 1 and 0 are fixed.
    bool absolute = Flag(argc, args, 3);
    self->StartPath(Int(argc, args, 0), Float(argc, args, 1), 1, 0, !absolute, Int(argc, args, 2));
}

ACTION_HANDLER(F_ActionPathEnd) {
    if (self == nullptr) return;
    // Restarts with path index -1 and the instance's own end action, then zeroes the path speed.
    self->StartPath(-1, 0, 1, 0, true, self->path_endaction);
    self->path_speed = 0;
}

ACTION_HANDLER(F_ActionPathPosition) {
    if (self != nullptr) self->SetPathPosition(Relative(Float(argc, args, 0), self->GetPathPosition()));
}
ACTION_HANDLER(F_ActionPathSpeed) {
    if (self != nullptr) self->path_speed = Relative(Float(argc, args, 0), self->path_speed);
}

using PlannerStep = bool (*)(CInstance*, float, float, float, int32_t, bool);
// The shared body of the two planner steps. The target comes from arguments 0 and 1, relative when
// the flag is on. Argument 2 is the speed, and argument 3 is passed as the last flag with
// kPlannerAnyInstance. The step's result is ignored.
void PlannerStepAction(PlannerStep step, CInstance* self, int32_t argc, const ScriptValue* args) {
    if (self == nullptr) return;
    float x, y;
    Action_Position(self, argc, args, 0, &x, &y);
    step(self, x, y, Float(argc, args, 2), kPlannerAnyInstance, Flag(argc, args, 3));
}

ACTION_HANDLER(F_ActionLinearStep) { PlannerStepAction(MP_LinearStep, self, argc, args); }
ACTION_HANDLER(F_ActionPotentialStep) { PlannerStepAction(MP_PotentialStep, self, argc, args); }

// ---- objects -----------------------------------------------------------------------

// The object of argument i, tested rounded and used truncated toward zero;
// -1 (after the report) when it does not exist.
int32_t ExistingObject(int32_t argc, const ScriptValue* args, int32_t i) {
    int32_t truncated = MathArg_Trunc32(argc, args, i);
    // Both the rounded and the truncated value must name an object: 2.6 needs objects 3 and 2 to
    // exist, and object 2 is the one used.
    if (Object_Exists(Int(argc, args, i)) && Object_Exists(truncated)) return truncated;
    char message[kCommandMessageSize];
    std::snprintf(message, sizeof message, "Creating instance for non-existing object: %d", truncated);
    Error_Show_Action(message, false);
    return -1;
}

ACTION_HANDLER(F_ActionCreateObject) {
    int32_t object = ExistingObject(argc, args, 0);
    if (object < 0) return;
    float x, y;
    Action_Position(self, argc, args, 1, &x, &y);
    Command_CreateInstance(object, x, y);
}

// The new instance moves before its create event runs, so that the event
// sees its motion.
ACTION_HANDLER(F_ActionCreateObjectMotion) {
    int32_t object = ExistingObject(argc, args, 0);
    if (object < 0 || g_RunRoom == nullptr) return;
    float x, y;
    Action_Position(self, argc, args, 1, &x, &y);
    // AddNewInstance is used instead of Command_CreateInstance, so speed and direction are set
    // before the create event is run by hand just below.
    CInstance* instance = g_RunRoom->AddNewInstance(x, y, object);
    instance->SetSpeed(Float(argc, args, 3));
    instance->SetDirection(Float(argc, args, 4));
    Perform_Event_Instance(instance, instance, EVENT_CREATE, 0);
    Command_SetCreateDone(instance);
}

ACTION_HANDLER(F_ActionCreateObjectRandom) {
    int32_t objects[kRandomObjects];
    bool any = false;
    for (int32_t i = 0; i < kRandomObjects; ++i) {
        // Arguments 0 to 3 are the objects, truncated; arguments 4 and 5 are the position.
        objects[i] = MathArg_Trunc32(argc, args, i);
        any = any || Object_Exists(objects[i]);
    }
    // With no existing object the draw below could never end, so nothing is made.
    if (!any) return;
    int32_t object = -1;
    // Draws again until an existing object comes up, so an object listed twice is twice as likely
    // as one listed once.
    do {
        object = objects[Random_Int(kRandomObjects)];
    } while (!Object_Exists(object));
    float x, y;
    Action_Position(self, argc, args, kRandomObjects, &x, &y);
    Command_CreateInstance(object, x, y);
}

ACTION_HANDLER(F_ActionChangeObject) {
    if (self != nullptr) Command_ChangeInstance(self, MathArg_Trunc32(argc, args, 0), Flag(argc, args, 1));
}

ACTION_HANDLER(F_ActionKillObject) { Command_DestroyInstance(self); }

ACTION_HANDLER(F_ActionKillPosition) {
    float x, y;
    // The point is made relative before Command_PositionDestroy gets it.
    Action_Position(self, argc, args, 0, &x, &y);
    Command_PositionDestroy(x, y);
}

// ---- sprites -----------------------------------------------------------------------

ACTION_HANDLER(F_ActionSetSprite) {
    if (self == nullptr) return;
    Command_SetSprite(self, Int(argc, args, 0));
    float scale = Float(argc, args, 1);
    // A scale of 0 or less leaves both scales as they are; any other value sets both to the same
    // scale.
    if (scale > 0) {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}

ACTION_HANDLER(F_ActionSpriteSet) {
    if (self == nullptr) return;
    Command_SetSprite(self, Int(argc, args, 0));
    float subimage = Float(argc, args, 1);
    // A negative subimage keeps the current frame, but the speed is set in every case.
    if (subimage >= 0) self->image_index = subimage;
    self->image_speed = Float(argc, args, 2);
}

ACTION_HANDLER(F_ActionSpriteTransform) {
    if (self == nullptr) return;
    self->SetImageXScale(Float(argc, args, 0));
    self->SetImageYScale(Float(argc, args, 1));
    self->SetImageAngle(Float(argc, args, 2));
    int32_t mirror = Int(argc, args, 3);
    // Mirror 1 negates the x scale just set, 2 the y scale and 3 both; 0 or any other value flips
    // nothing.
    if (mirror == 1 || mirror == 3) self->SetImageXScale(-self->GetImageXScale());
    if (mirror == 2 || mirror == 3) self->SetImageYScale(-self->GetImageYScale());
}

ACTION_HANDLER(F_ActionSpriteColor) {
    if (self == nullptr) return;
    // A negative integer becomes a large unsigned colour value.
    self->image_blend = static_cast<uint32_t>(Int(argc, args, 0));
    self->image_alpha = Float(argc, args, 1);
}

// ---- sounds: the older system, or the audio system when the game chose it ----------

// The newer system's sound types.
constexpr int32_t kAudioTypeSound = 0;
constexpr int32_t kAudioTypeMusic = 1;

ACTION_HANDLER(F_ActionSound) {
    int32_t index = Int(argc, args, 0);
    bool loop = Flag(argc, args, 1);
    // When the newer system is on, the index names its asset and the asset's type picks plain play
    // or music. Any other type does nothing and shows no error.
    if (Audio_Enabled()) {
        int32_t type = Audio_GetType(index);
        if (type == kAudioTypeSound) Audio_PlaySimple(index, 1, loop ? 1 : 0);
        if (type == kAudioTypeMusic) Audio_PlayMusic(index, loop);
        return;
    }
    CSound* sound = Sound_Data(index);
    if (sound == nullptr) {
        Error_Show_Action("Trying to play non-existing sound.", false);
        return;
    }
    // A sound that was not preloaded gets its slot here. A sound without bytes gives -1, so only a
    // music file name still plays.
    int32_t slot = sound->GetSoundId();
    Sound_Play(sound->fileName.c_str(), slot, loop);
    // The stored volume reaches the sound at the next frame.
    Sound_Volume(slot, static_cast<float>(sound->volume), 1);
}

ACTION_HANDLER(F_ActionEndSound) {
    int32_t index = Int(argc, args, 0);
    if (Audio_Enabled()) {
        int32_t type = Audio_GetType(index);
        if (type == kAudioTypeSound) Audio_StopSound(index);
        if (type == kAudioTypeMusic) Audio_StopMusic();
        return;
    }
    CSound* sound = Sound_Data(index);
    if (sound == nullptr) {
        Error_Show_Action("Trying to stop non-existing sound.", false);
        return;
    }
    // The file name lets Sound_Stop stop the music channel when this sound is the current music.
    Sound_Stop(sound->fileName.c_str(), sound->GetSoundId());
}

ACTION_HANDLER(F_ActionIfSound) {
    int32_t index = Int(argc, args, 0);
    bool playing = false;
    if (Audio_Enabled()) {
        playing = Audio_IsPlaying(index);
    } else if (CSound* sound = Sound_Data(index)) {
        playing = Sound_IsPlaying(sound->fileName.c_str(), sound->GetSoundId());
    }
    ScriptValue_SetReal(result, playing ? 1 : 0);
}

// ---- rooms: each only requests the change -------------------------------------------
// The transition argument is the transition kind the change runs with.

void SetTransition(int32_t argc, ScriptValue* args, int32_t i) { g_RunValues.transitionKind = Int(argc, args, i); }

ACTION_HANDLER(F_ActionPreviousRoom) {
    // Each room action stores the transition before requesting the change, so that change runs
    // with it.
    SetTransition(argc, args, 0);
    Command_PreviousRoom();
}
ACTION_HANDLER(F_ActionNextRoom) {
    SetTransition(argc, args, 0);
    Command_NextRoom();
}
ACTION_HANDLER(F_ActionCurrentRoom) {
    SetTransition(argc, args, 0);
    Command_RestartRoom();
}
ACTION_HANDLER(F_ActionAnotherRoom) {
    // Here the room is argument 0 and the transition argument 1.
    SetTransition(argc, args, 1);
    Command_GotoRoom(Int(argc, args, 0));
}
ACTION_HANDLER(F_ActionIfPreviousRoom) {
    // 1 unless the current room is the first in the room order.
    ScriptValue_SetReal(result, Run_CurrentRoomIndex() != Room_First() ? 1 : 0);
}
ACTION_HANDLER(F_ActionIfNextRoom) { ScriptValue_SetReal(result, Run_CurrentRoomIndex() != Room_Last() ? 1 : 0); }

// ---- timing ------------------------------------------------------------------------

// Relative: steps are added to an alarm that is running (0 or more); a
// stopped alarm (below 0) is set.
ACTION_HANDLER(F_ActionSetAlarm) {
    // Argument 1 is the alarm number and argument 0 the steps.
    int32_t alarm = Int(argc, args, 1);
    if (self == nullptr || alarm < 0 || alarm >= kAlarmCount) return;
    int32_t steps = Int(argc, args, 0);
    int32_t current = self->GetAlarm(alarm);
    // Wraps instead of overflowing. Relative 5 on an alarm at 10 gives 15, but on an alarm at -1
    // it gives 5.
    if (Action_Relative() && current >= 0) steps = int_math::AddWrap32(steps, current);
    self->SetAlarm(alarm, steps);
}

// With redraw the room is drawn and shown first, so that the player sees the
// state the game pauses in.  A sleep inside that drawing (an action of a
// draw event) does not draw again: the room would be drawn without end.
ACTION_HANDLER(F_ActionSleep) {
    // Shared by all calls; it is set only during the redraw, so a sleep inside that drawing skips
    // it.
    static bool redrawing = false;
    // Redraws only when argument 1 is on and the graphics device is ready.
    if (Flag(argc, args, 1) && GR_Device_Ready() && !redrawing) {
        redrawing = true;
        if (g_RunRoom != nullptr) Room_Draw(g_RunRoom);
        // Finishes this frame and starts another, so drawing goes on in an open frame after the
        // sleep.
        GR_D3D_Finish_Frame(true);
        GR_D3D_Start_Frame();
        redrawing = false;
    }
    // Rounded to whole microseconds: 16.7 ms gives 16700.
    Timing_Sleep(int_math::RoundToInt64(Real(argc, args, 0) * kMicrosecondsPerMillisecond));
}

ACTION_HANDLER(F_ActionSetTimeline) {
    if (self == nullptr) return;
    self->timeline_index = Int(argc, args, 0);
    // The start position is rounded to a whole number before it is stored.
    self->timeline_position = static_cast<float>(Int(argc, args, 1));
    self->timeline_running = true;
}

ACTION_HANDLER(F_ActionSetTimelinePosition) {
    if (self == nullptr) return;
    // Rounded to an integer before the relative flag adds it.
    float position = static_cast<float>(Int(argc, args, 0));
    self->timeline_position = Relative(position, self->timeline_position);
}

ACTION_HANDLER(F_ActionSetTimelineSpeed) {
    if (self != nullptr) self->timeline_speed = Relative(Float(argc, args, 0), self->timeline_speed);
}

// start 0 runs the timeline, anything else leaves it paused; loop exactly 1
// loops it.
ACTION_HANDLER(F_ActionTimelineSet) {
    if (self == nullptr) return;
    self->timeline_index = Int(argc, args, 0);
    self->timeline_position = static_cast<float>(Int(argc, args, 1));
    self->timeline_running = Int(argc, args, 2) == 0;
    self->timeline_loop = Int(argc, args, 3) == 1;
}

ACTION_HANDLER(F_ActionTimelineStart) {
    if (self != nullptr) self->timeline_running = true;
}
ACTION_HANDLER(F_ActionTimelinePause) {
    if (self != nullptr) self->timeline_running = false;
}
ACTION_HANDLER(F_ActionTimelineStop) {
    if (self == nullptr) return;
    // Stop rewinds to 0, whereas pause keeps the position.
    self->timeline_position = 0;
    self->timeline_running = false;
}

// ---- info and the game -------------------------------------------------------------

// What the player did while a modal window was up is not the game's input.
void ClearInput() {
    ProcessMessages();
    IO_Clear();
}

ACTION_HANDLER(F_ActionMessage) {
    // The result is 1 whether a box is shown or not.
    ScriptValue_SetReal(result, 1);
    char number[kMessageRealSize];
    const char* text = number;
    // A text is shown as it is, and an empty text shows nothing. A number is written with %e, so 3
    // shows as 3.000000e+00.
    if (MathArg_IsString(argc, args, 0)) {
        text = MathArg_Text(argc, args, 0);
        if (text[0] == '\0') return;
    } else {
        std::snprintf(number, sizeof number, "%e", Real(argc, args, 0));
    }
    MessageBox_Show(GR_Window_Get_Caption(), text, MessageBoxButtons::Ok, MessageBoxAnswer::Ok,
                    MessageBoxIcon::Information);
    ClearInput();
}

// Shows nothing; only the input is cleared.
ACTION_HANDLER(F_ActionShowInfo) { ClearInput(); }

// This system has no video player: nothing plays and nothing fails.
ACTION_HANDLER(F_ActionShowVideo) { ClearInput(); }

ACTION_HANDLER(F_ActionEndGame) { Command_EndGame(); }
ACTION_HANDLER(F_ActionRestartGame) { Command_RestartGame(); }

// Saving and loading go through game_save and game_load, so that the actions
// and the built-ins write and read the same files.
ACTION_HANDLER(F_ActionSaveGame) {
    ScriptValue ignored = ScriptValue_Zero();
    // At most the first argument is passed on. The built-in's result is discarded and freed.
    Action_CallBuiltin("game_save", &ignored, self, other, argc < 1 ? argc : 1, args);
    ScriptValue_Free(&ignored);
}

ACTION_HANDLER(F_ActionLoadGame) {
    ScriptValue ignored = ScriptValue_Zero();
    Action_CallBuiltin("game_load", &ignored, self, other, argc < 1 ? argc : 1, args);
    ScriptValue_Free(&ignored);
}

// ---- resources ---------------------------------------------------------------------

// The replacing file: found in the save folder or the program folder, and
// not a folder.
bool ReplacementFileExists(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    char path[kLoadSavePathSize];
    // The save folder is tried first and the program folder next, and an empty resolved path is
    // skipped.
    for (auto resolve : {LoadSave_SavePath, LoadSave_BundlePath}) {
        resolve(path, sizeof path, name);
        if (path[0] != '\0' && FileExists(path) && !DirectoryExists(path)) return true;
    }
    return false;
}

// Reports what makes a replacement impossible; false then.
bool CanReplace(bool exists, const char* file) {
    if (!exists) {
        Error_Show_Action("Trying to replace non-existing resource.", false);
        return false;
    }
    if (!ReplacementFileExists(file)) {
        Error_Show_Action("File does not exist.", false);
        return false;
    }
    return true;
}

ACTION_HANDLER(F_ActionReplaceSprite) {
    int32_t index = Int(argc, args, 0);
    const char* file = MathArg_Text(argc, args, 1);
    if (!CanReplace(Sprite_Exists(index), file)) return;
    const CSprite* sprite = Sprite_Data(index);
    // Argument 2 is passed on, and every other setting is copied from the sprite being replaced.
    Sprite_Replace(index, file, Int(argc, args, 2), sprite->GetPrecise(), sprite->GetTransparent(), sprite->GetSmooth(),
                   sprite->GetPreload(), sprite->GetXOrigin(), sprite->GetYOrigin());
}

ACTION_HANDLER(F_ActionReplaceSound) {
    int32_t index = Int(argc, args, 0);
    const char* file = MathArg_Text(argc, args, 1);
    if (!CanReplace(Sound_Exists(index), file)) return;
    const CSound* sound = Sound_Data(index);
    // Kind and preload carry over and the name stays, but volume, pan and effects go back to
    // defaults because LoadFromFile starts from Free.
    Sound_Replace(index, file, sound->kind, sound->preload);
}

ACTION_HANDLER(F_ActionReplaceBackground) {
    int32_t index = Int(argc, args, 0);
    const char* file = MathArg_Text(argc, args, 1);
    if (!CanReplace(Background_Exists(index), file)) return;
    const CBackground* background = Background_Data(index);
    // Transparency, smoothing and preload are copied from the background being replaced.
    Background_Replace(index, file, background->GetTransparent(), background->GetSmooth(), background->GetPreload());
}

// ---- the relative flag and inheritance ----------------------------------------------

ACTION_HANDLER(F_ActionSetRelative) { ArgumentRelative_Set(Real(argc, args, 0) >= 0.5 ? 1 : 0); }

// The parent's version of the event being run, for the same self and other;
// nothing at the top of the chain or in a timeline moment.
ACTION_HANDLER(F_ActionInherited) {
    const EventContext context = g_eventContext;
    // The copied context decides the call: a timeline moment, an unknown object or one without an
    // existing parent runs nothing.
    if (context.type == kTimelineEventType) return;
    const CObject* object = Object_Data(context.object);
    if (object == nullptr) return;
    int32_t parent = object->ParentIndex();
    if (Object_Data(parent) == nullptr) return;
    // Self and other are passed on unchanged, so the parent's actions act on the same instances.
    Perform_Event(self, other, parent, context.type, context.number);
}

// Each entry gives the name, the handler and what matches the number of arguments the handler
// reads; action_create_object_random reads six.
const MathFamilyEntry kActionFunctions[] = {
    {"action_move", F_ActionMove, 2},
    {"action_set_motion", F_ActionSetMotion, 2},
    {"action_set_hspeed", F_ActionSetHSpeed, 1},
    {"action_set_vspeed", F_ActionSetVSpeed, 1},
    {"action_set_gravity", F_ActionSetGravity, 2},
    {"action_set_friction", F_ActionSetFriction, 1},
    {"action_move_point", F_ActionMovePoint, 3},
    {"action_move_to", F_ActionMoveTo, 2},
    {"action_move_start", F_ActionMoveStart, 0},
    {"action_move_random", F_ActionMoveRandom, 2},
    {"action_snap", F_ActionSnap, 2},
    {"action_wrap", F_ActionWrap, 1},
    {"action_reverse_xdir", F_ActionReverseXDir, 0},
    {"action_reverse_ydir", F_ActionReverseYDir, 0},
    {"action_move_contact", F_ActionMoveContact, 3},
    {"action_bounce", F_ActionBounce, 2},
    {"action_path", F_ActionPath, 4},
    {"action_path_end", F_ActionPathEnd, 0},
    {"action_path_position", F_ActionPathPosition, 1},
    {"action_path_speed", F_ActionPathSpeed, 1},
    {"action_linear_step", F_ActionLinearStep, 4},
    {"action_potential_step", F_ActionPotentialStep, 4},
    {"action_create_object", F_ActionCreateObject, 3},
    {"action_create_object_motion", F_ActionCreateObjectMotion, 5},
    {"action_create_object_random", F_ActionCreateObjectRandom, 6},
    {"action_change_object", F_ActionChangeObject, 2},
    {"action_kill_object", F_ActionKillObject, 0},
    {"action_kill_position", F_ActionKillPosition, 2},
    {"action_set_sprite", F_ActionSetSprite, 2},
    {"action_sprite_set", F_ActionSpriteSet, 3},
    {"action_sprite_transform", F_ActionSpriteTransform, 4},
    {"action_sprite_color", F_ActionSpriteColor, 2},
    {"action_sound", F_ActionSound, 2},
    {"action_end_sound", F_ActionEndSound, 1},
    {"action_if_sound", F_ActionIfSound, 1},
    {"action_previous_room", F_ActionPreviousRoom, 1},
    {"action_next_room", F_ActionNextRoom, 1},
    {"action_current_room", F_ActionCurrentRoom, 1},
    {"action_another_room", F_ActionAnotherRoom, 2},
    {"action_if_previous_room", F_ActionIfPreviousRoom, 0},
    {"action_if_next_room", F_ActionIfNextRoom, 0},
    {"action_set_alarm", F_ActionSetAlarm, 2},
    {"action_sleep", F_ActionSleep, 2},
    {"action_set_timeline", F_ActionSetTimeline, 2},
    {"action_set_timeline_position", F_ActionSetTimelinePosition, 1},
    {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1},
    {"action_timeline_set", F_ActionTimelineSet, 4},
    {"action_timeline_start", F_ActionTimelineStart, 0},
    {"action_timeline_pause", F_ActionTimelinePause, 0},
    {"action_timeline_stop", F_ActionTimelineStop, 0},
    {"action_message", F_ActionMessage, 1},
    {"action_show_info", F_ActionShowInfo, 0},
    {"action_show_video", F_ActionShowVideo, 3},
    {"action_end_game", F_ActionEndGame, 0},
    {"action_restart_game", F_ActionRestartGame, 0},
    {"action_save_game", F_ActionSaveGame, 1},
    {"action_load_game", F_ActionLoadGame, 1},
    {"action_replace_sprite", F_ActionReplaceSprite, 3},
    {"action_replace_sound", F_ActionReplaceSound, 2},
    {"action_replace_background", F_ActionReplaceBackground, 2},
    {"action_set_relative", F_ActionSetRelative, 1},
    {"action_inherited", F_ActionInherited, 0},
};

}  // namespace

// Every action reads its arguments as reals through MathArg, and Int uses MathArg_Nearest instead
// of truncating.
double ActionArg_Real(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Real(argc, args, i); }
int32_t ActionArg_Int(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }
float ActionArg_Float(int32_t argc, const ScriptValue* args, int32_t i) {
    return static_cast<float>(MathArg_Real(argc, args, i));
}
// A flag is on from 0.5: 0.4 is off and 0.5 is on.
bool ActionArg_Flag(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Real(argc, args, i) >= 0.5; }
bool Action_Relative() { return ArgumentRelative_Get(); }

void Action_Position(const CInstance* self, int32_t argc, const ScriptValue* args, int32_t i, float* x, float* y) {
    *x = ActionArg_Float(argc, args, i);
    *y = ActionArg_Float(argc, args, i + 1);
    // With no self the position stays absolute even when the flag is on.
    if (Action_Relative() && self != nullptr) {
        *x += self->GetX();
        *y += self->GetY();
    }
}

// A linear scan by exact name that calls the first match. It returns false when the name is
// missing or that entry has no handler, without trying later entries.
bool Action_CallBuiltin(const char* name, ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                        ScriptValue* args) {
    for (int32_t i = 0; i < Function_Count(); ++i) {
        const FunctionEntry* entry = Function_Entry(i);
        if (entry == nullptr || std::strcmp(entry->name, name) != 0) continue;
        if (entry->handler == nullptr) return false;
        entry->handler(result, self, other, argc, args);
        return true;
    }
    return false;
}

void InitActionFunctions() {
    // The particle state is reset before both halves of the family are registered.
    Action_ResetParticles();
    MathFamily_Add(kActionFunctions);
    MathFamily_Add(ActionMoreFunctions());
}
