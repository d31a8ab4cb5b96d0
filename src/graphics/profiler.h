#pragma once
// The frame profiler and the debug overlay: named, coloured, nested markers
// measure each frame; the frame close computes the frame rate with its
// minimum, maximum and running average and draws, over the finished frame,
// a timeline of the markers, an FPS line and (after a gesture) a small panel
// with the runtime's caption.  Text is drawn with the built-in debug font.
#include <cstdint>

constexpr int kProfileMaxMarkers = 1024;
// Nesting deeper than this is not recorded (its ends pop nothing extra).
constexpr int kProfileMaxDepth = 58;
// Microseconds that the timeline spreads across the drawing area.
constexpr float kProfileTimelineScale = 66666.664f;
// Overlay flag bits.
constexpr uint32_t kOverlayPanel = 1;
constexpr uint32_t kOverlayFps = 2;
constexpr uint32_t kOverlayFpsButton = 8;
// The statistics' start values, shown when no frame was counted.
constexpr int32_t kProfileMinStart = 2147483647;
constexpr int32_t kProfileMaxStart = -2147483647 - 1;
constexpr int32_t kProfileAverageStart = 30;
// Frames that pass before the statistics take part.
constexpr int32_t kProfileWarmupFrames = 100;

struct ProfileMarker {
    int64_t start;
    int64_t end;
    uint32_t colour;  // 0xAABBGGRR as the caller gives it
    const char* name;
};

void Profile_Init();
void Profile_FrameReset();
void Profile_Begin(uint32_t colour, const char* name);
void Profile_End();
// The frame close: frame rate and statistics, then the overlay's drawing.
void Overlay_Draw();
void Overlay_BindFontTexture();
// The exit print on the debug console.
void Profile_PrintStats();

// What the debug window and the tests read.
float Profile_Fps();
// The texture swaps and vertex batches of the last finished frame.
void Profile_LastFrameCounts(int* textureSwaps, int* vertexBatches);
int32_t Profile_MarkerCount();
int32_t Profile_Depth();
const ProfileMarker* Profile_Marker(int32_t index);
void Profile_Stats(int32_t* minimum, int32_t* maximum, int32_t* average, int32_t* frames);
// Folds one frame rate into the statistics (the frame close's step 3).
void Profile_CountFrame(float fps);
// Back to the start values (tests).
void Profile_ResetStats();
uint32_t Overlay_Flags();
void Overlay_SetFlags(uint32_t flags);
// The overlay's pointer: where the pointer is on the game screen, and
// whether the left button was released this step.  The game world plugs it in.
using OverlayPointerSource = bool (*)(int* x, int* y);
void Overlay_SetPointerSource(OverlayPointerSource source);
// One click of the overlay at (x, y) on a screen of width x height (the
// panel's close and FPS buttons and the gestures that open them).
void Overlay_Click(int x, int y, int width, int height);
// True while the timeline is not drawn (the game is paused); set by the loop.
void Overlay_SetPaused(bool paused);

// The debug font.  x and y are truncated to whole pixels; a tab moves to
// the next multiple of 64.  Colours are 0xAARRGGBB.
void DebugFont_DrawText(float x, float y, float xScale, float yScale, uint32_t colour, const char* text,
                        int maxCharacters);
void DebugFont_Print(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void DebugFont_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void DebugFont_DrawCentered(float y, uint32_t outline, uint32_t colour, const char* text);
void DebugFont_DrawCenteredIn(float y, float right, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The x of DebugFont_Printf that centres each line on the game screen.
constexpr int kDebugFontCentreX = static_cast<int>(2166572391u);
// Word-wrapped text: leading blanks and line breaks are skipped, and a line
// ends at a line break or at its last blank before it would pass the game
// screen's width less 4 (a word longer than that is cut).  Each line is
// drawn at x (centred for kDebugFontCentreX), outlined unless the outline
// colour is 0, the next the height of '@' plus 2 below it.
void DebugFont_Printf(int x, int y, uint32_t outline, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Where a text ends up: the x after drawing it at x (tabs and glyph widths).
float DebugFont_Advance(float x, const char* text);
