// Room transitions.
#include "graphics/transition.h"

#include <cmath>
#include <cstring>

#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "foundation/timer.h"
#include "graphics/gr_core.h"
#include "graphics/graphics.h"
#include "graphics/graphics_device.h"
#include "graphics/surface.h"

namespace {

constexpr int kWhite = 0xFFFFFF;
// Defining an id at or above this is silently ignored, so the tables never grow past this size
// plus kDefinedGrowth.
constexpr int kDefinedLimit = 1000000;
// When an id falls outside the tables, they grow to id + 1000 entries: defining id 5 in empty
// tables gives 1005 slots, ids 0..1004.
constexpr int kDefinedGrowth = 1000;
// The angle Spin reaches at t = 1; kPi turns Spin's angle into the degrees GR_Surface_Draw_Ext is
// given.
constexpr double kTurn = 6.2831855;
constexpr double kPi = 3.1415927;
// PaceFrame divides this by the room speed to get the time budget of one frame.
constexpr int64_t kMicrosecondsPerSecond = 1000000;

// kind is 0 when no transition runs and -1 after a surface could not be made; the surface ids are
// -1 when not held; scripts and names both have `defined` entries.
struct TransitionState {
    int kind = 0;
    int steps = kTransitionDefaultSteps;
    int oldSurface = -1;
    int newSurface = -1;
    int32_t* scripts = nullptr;
    char** names = nullptr;
    int defined = 0;
};
TransitionState s_state;

// std::nearbyint rounds with the current rounding mode, so halves go to the even neighbour by
// default (2.5 gives 2).
int Rint(double v) { return int(std::nearbyint(v)); }

void FreeSurface(int* id)
{
    // The id is set to -1 afterwards so that GR_Surface_Exists fails in GR_Transition_Draw once
    // the pictures are gone.
    GR_Surface_Free(*id);
    *id = -1;
}

// A surface drawn whole at (x, y), exactly on its pixels.
void Whole(int id, float x, float y, float alpha)
{
    GR_Surface_Draw_Part(id, 0, 0, float(GR_Surface_Get_Width(id)), float(GR_Surface_Get_Height(id)), x, y, 1, 1,
                         kWhite, alpha);
}

// The part of the new picture at the same place it has on the surface.
void NewPart(int left, int top, int width, int height)
{
    // At t = 0 the slices have zero width or height, so nothing of the new picture is drawn.
    if (width <= 0 || height <= 0) return;
    GR_Surface_Draw_Part(s_state.newSurface, float(left), float(top), float(width), float(height), float(left),
                         float(top), 1, 1, kWhite, 1);
}

// Reveals 1..4: from the left, right, top, bottom.
void Reveal(int direction, int w, int h, double t)
{
    Whole(s_state.oldSurface, 0, 0, 1);
    // The slice grows with t: for w = 640 and t = 0.25, rw = 160, and direction 2 draws columns
    // 480..639 of the new picture.
    const int rw = Rint(w * t), rh = Rint(h * t);
    switch (direction) {
        case 1: NewPart(0, 0, rw, h); break;
        case 2: NewPart(w - rw, 0, rw, h); break;
        case 3: NewPart(0, 0, w, rh); break;
        case 4: NewPart(0, h - rh, w, rh); break;
        default: break;
    }
}

// Stripes 10..13: growing stripes of the new picture, then a reveal.
void Stripes(int kind, int w, int h, double t)
{
    // s is the current step out of k; the first half of the steps grows stripes, the second half
    // reveals the rest.
    const int k = s_state.steps;
    const int s = Rint(k * t);
    const int half = k / 2;
    if (s == k) {
        Whole(s_state.newSurface, 0, 0, 1);
        return;
    }
    const bool horizontal = kind == 10 || kind == 11;
    const bool forward = kind == 10 || kind == 12;
    if (s > half) {
        // Kinds 10..13 map to reveals 1..4.  The division by half is reached only when half < s <
        // k, which needs k >= 3, so half is never zero here.
        Reveal(kind - 9, w, h, double(s - half) / half);
    } else {
        Whole(s_state.oldSurface, 0, 0, 1);
    }
    // Stripe i is 1/k of the size wide at 2i/k, so stripes leave equal gaps.  Forward kinds show
    // stripes 0..s; the others show those from half - s upwards, growing from the far end.  With k
    // = 80 and t = 0.25, s = 20 and stripes 0..20 of 8 pixels each lie at x = 16i for w = 640.
    for (int i = 0; i <= half; ++i) {
        if (forward ? i > s : i < half - s) continue;
        if (horizontal) {
            NewPart(Rint(2.0 * i * w / k), 0, Rint(double(w) / k), h);
        } else {
            NewPart(0, Rint(2.0 * i * h / k), w, Rint(double(h) / k));
        }
    }
}

// Spins 18 and 19: the new picture grows and turns about the centre.
void Spin(int w, int h, double t, double sign)
{
    Whole(s_state.oldSurface, 0, 0, 1);
    // sqrt(t) makes the turn fast at first and slower near the end.
    const double a = sign * std::sqrt(t) * kTurn;
    // The window centre minus half the t-scaled size turned by a, so the picture's drawn corner
    // circles the centre as it turns; w / 2 and h / 2 are integer divisions.
    const double x = (w / 2) - t * h * std::sin(a) / 2 - t * w * std::cos(a) / 2;
    const double y = (h / 2) - t * h * std::cos(a) / 2 + t * w * std::sin(a) / 2;
    GR_Surface_Draw_Ext(s_state.newSurface, float(x), float(y), float(t), float(t), float(a * 180.0 / kPi), kWhite,
                        1);
}

void PaceFrame(int64_t started, int roomSpeed)
{
    // roomSpeed must be at least 1, which GR_Transition_Finish ensures.  At speed 30 the budget is
    // 33333 microseconds; a frame that took 10000 sleeps the remaining 23333.
    const int64_t budget = kMicrosecondsPerSecond / roomSpeed;
    const int64_t left = budget - (Timing_Time() - started);
    if (left > 0) Timing_Sleep(left);
}

}  // namespace

// Clamping to 1 keeps GR_Transition_Finish from dividing by zero steps.
void GR_Transition_Steps(int steps) { s_state.steps = steps < 1 ? 1 : steps; }
int GR_Transition_Get_Steps() { return s_state.steps; }

bool TransFunctionExists(int kind)
{
    if (kind >= kTransitionFirst && kind <= kTransitionLast) return true;
    dbg_csol.Output("TransFunctionExists()\n");
    return false;
}

void GR_Transition_Define(int id, const char* name, int script)
{
    if (id <= 0 || id >= kDefinedLimit) return;
    if (id >= s_state.defined) {
        const int length = id + kDefinedGrowth;
        s_state.scripts = static_cast<int32_t*>(MEM_REALLOC(s_state.scripts, sizeof(int32_t) * size_t(length)));
        s_state.names = static_cast<char**>(MEM_REALLOC(s_state.names, sizeof(char*) * size_t(length)));
        // New slots start unset so GR_Transition_Defined_Script gives -1 for ids never defined.
        for (int i = s_state.defined; i < length; ++i) {
            s_state.scripts[i] = -1;
            s_state.names[i] = nullptr;
        }
        s_state.defined = length;
    }
    s_state.scripts[id] = script;
    // A redefinition replaces the earlier name; the name is copied, so the caller keeps its own
    // string.
    MEM_FREE(s_state.names[id]);
    s_state.names[id] = nullptr;
    if (name != nullptr) {
        const size_t length = std::strlen(name) + 1;
        s_state.names[id] = static_cast<char*>(MEM_ALLOC_NOCLEAR(length));
        std::memcpy(s_state.names[id], name, length);
    }
}

int GR_Transition_Defined_Count() { return s_state.defined; }
int GR_Transition_Defined_Script(int id) { return id >= 0 && id < s_state.defined ? s_state.scripts[id] : -1; }
const char* GR_Transition_Defined_Name(int id) { return id >= 0 && id < s_state.defined ? s_state.names[id] : nullptr; }

void GR_Transition_Free_Defined()
{
    // Afterwards defined is 0, so the next GR_Transition_Define grows the tables afresh.
    for (int i = 0; i < s_state.defined; ++i) MEM_FREE(s_state.names[i]);
    MEM_FREE(s_state.names);
    MEM_FREE(s_state.scripts);
    s_state.names = nullptr;
    s_state.scripts = nullptr;
    s_state.defined = 0;
}

int GR_Transition_Kind() { return s_state.kind; }
int GR_Transition_Old_Surface() { return s_state.oldSurface; }
int GR_Transition_New_Surface() { return s_state.newSurface; }

bool GR_Transition_Start(int kind, void (*drawRoom)())
{
    s_state.kind = kind;
    // The kind is stored even when it is not valid, so GR_Transition_Finish then takes its plain
    // path; the function returns true on every path.
    if (!TransFunctionExists(kind)) return true;
    int w = 0, h = 0;
    GR_Get_Window_Size(&w, &h);
    // A surface left from an earlier start is freed before a new one is made.
    FreeSurface(&s_state.oldSurface);
    s_state.oldSurface = GR_Surface_Create(w, h);
    if (s_state.oldSurface < 0) {
        s_state.kind = -1;
        return true;
    }
    GR_Surface_Set_Target(s_state.oldSurface);
    if (drawRoom != nullptr) drawRoom();
    FreeSurface(&s_state.newSurface);
    s_state.newSurface = GR_Surface_Create(w, h);
    // Failing here frees both pictures and sets the kind to -1, so GR_Transition_Finish only
    // presents the frame.
    if (s_state.newSurface < 0 || !GR_Surface_Set_Target(s_state.newSurface)) {
        s_state.kind = -1;
        GR_Surface_Reset_Target();
        FreeSurface(&s_state.newSurface);
        FreeSurface(&s_state.oldSurface);
    }
    return true;
}

bool GR_Transition_Finish(int roomSpeed)
{
    dbg_csol.Output("GR_Transition_Finish\n");
    // The plain path returns what GR_D3D_Finish_Frame returns; the transition path returns false.
    if (s_state.kind < kTransitionFirst || s_state.kind > kTransitionLast) {
        dbg_csol.Output("TransFunctionExists()\n");
        dbg_csol.Output("FALSE: GR_D3D_Finish_Frame\n");
        const bool finished = GR_D3D_Finish_Frame(true);
        dbg_csol.Output("return FALSE\n");
        return finished;
    }
    dbg_csol.Output("TF: 1\n");
    if (GR_Surface_Get_Target() >= 0) GR_Surface_Reset_Target();
    // The frames show the pictures one to one over the drawing area.
    int areaWidth = 0, areaHeight = 0;
    Graphics::GetScreenSize(&areaWidth, &areaHeight);
    GR_SetViewport(0, 0, areaWidth, areaHeight);
    GR_SetViewProjection(0, 0, float(areaWidth), float(areaHeight), 0);
    const int steps = s_state.steps;
    dbg_csol.Output("TF: 2  - %d\n", steps);
    // Each frame takes one step of the room; a speed below 1 counts as 1, as
    // for the game's own frames.
    const int speed = roomSpeed < 1 ? 1 : roomSpeed;
    // i runs 0..steps inclusive, so t goes from 0 to exactly 1: with 80 steps, 81 frames at t = 0,
    // 0.0125, ..., 1.
    for (int i = 0; i <= steps; ++i) {
        const int64_t started = Timing_Time();
        dbg_csol.Output("TF: 2.1\n");
        GR_D3D_Start_Frame();
        dbg_csol.Output("TF: 2.2\n");
        dbg_csol.Output("TransFunctionExists()\n");
        dbg_csol.Output("TF: 2.3 -2\n");
        GR_Transition_Draw(s_state.kind, double(i) / steps);
        dbg_csol.Output("TF: 2.4\n");
        GR_D3D_Finish_Frame(true);
        // No wait after the last frame.
        if (i < steps) PaceFrame(started, speed);
    }
    dbg_csol.Output("TF: 3\n");
    FreeSurface(&s_state.oldSurface);
    dbg_csol.Output("TF: 4\n");
    FreeSurface(&s_state.newSurface);
    dbg_csol.Output("TF: 5\n");
    s_state.kind = 0;
    return false;
}

void GR_Transition_Draw(int kind, double t)
{
    // Nothing is drawn once the surfaces are freed or never made.
    if (!GR_Surface_Exists(s_state.oldSurface) || !GR_Surface_Exists(s_state.newSurface)) return;
    // The pictures have the window's size at the start.
    const int O = s_state.oldSurface, N = s_state.newSurface;
    const int w = GR_Surface_Get_Width(O), h = GR_Surface_Get_Height(O);
    // The distance covered at t: for w = 640 and t = 0.5, dx = 320.
    const int dx = Rint(w * t), dy = Rint(h * t);
    switch (kind) {
        case 1:
        case 2:
        case 3:
        case 4: Reveal(kind, w, h, t); break;
        case 5:
            Whole(O, 0, 0, 1);
            // A dx by dy window of the new picture, centred, grows from the middle.
            NewPart(Rint((w - w * t) / 2), Rint((h - h * t) / 2), dx, dy);
            break;
        // Kinds 6..9 slide the new picture over the still old one from the left, right, top and
        // bottom.
        case 6:
            Whole(O, 0, 0, 1);
            Whole(N, float(dx - w), 0, 1);
            break;
        case 7:
            Whole(O, 0, 0, 1);
            Whole(N, float(w - dx), 0, 1);
            break;
        case 8:
            Whole(O, 0, 0, 1);
            Whole(N, 0, float(dy - h), 1);
            break;
        case 9:
            Whole(O, 0, 0, 1);
            Whole(N, 0, float(h - dy), 1);
            break;
        case 10:
        case 11:
        case 12:
        case 13: Stripes(kind, w, h, t); break;
        // Kinds 14..17 move both pictures together, so the new one pushes the old one out.
        case 14:
            Whole(O, float(dx), 0, 1);
            Whole(N, float(dx - w), 0, 1);
            break;
        case 15:
            Whole(O, float(-dx), 0, 1);
            Whole(N, float(w - dx), 0, 1);
            break;
        case 16:
            Whole(O, 0, float(dy), 1);
            Whole(N, 0, float(dy - h), 1);
            break;
        case 17:
            Whole(O, 0, float(-dy), 1);
            Whole(N, 0, float(h - dy), 1);
            break;
        case 18: Spin(w, h, t, 1); break;
        case 19: Spin(w, h, t, -1); break;
        // Kind 20 fades the new picture in at alpha t over the old one.
        case 20:
            Whole(O, 0, 0, 1);
            Whole(N, 0, 0, float(t));
            break;
        // Kind 21 fades the old picture out over the first half and the new one in over the
        // second, over a cleared screen; at t = 0.5 the old picture has alpha 0.
        case 21:
            GR_Draw_Clear_Alpha(0, 1);
            if (t > 0.5) {
                Whole(N, 0, 0, float(2 * t - 1));
            } else {
                Whole(O, 0, 0, float(1 - 2 * t));
            }
            break;
        default: break;
    }
    // Sends the batched quads so they are drawn into this frame.
    Graphics::Flush();
}
