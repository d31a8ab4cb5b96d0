/*
 * Keeps one global profiler record that frame code fills with nested, coloured timing markers and
 * that the frame close turns into a frame rate, running statistics and an on-screen overlay.
 * Profile_FrameReset opens a frame with a root "Total" marker at index 0. Profile_Begin and
 * Profile_End push and pop marker indices on a fixed stack, and either Begin or Overlay_Draw
 * starts a frame lazily if none is open. Overlay_Draw closes the innermost marker, measures the
 * frame from marker 0 plus present time, folds the rate into the statistics, passes one pointer
 * release to the click and gesture handling, and draws the timeline, FPS line and panel as the
 * flag bits ask. All text goes through a debug-font renderer that batches one textured quad per
 * visible glyph and wraps, centres or outlines printf-style strings.
 */
#include "graphics/profiler.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/console.h"
#include "foundation/timer.h"
#include "graphics/font_debug.h"
#include "graphics/graphics.h"
#include "graphics/graphics_device.h"
#include "graphics/primitives.h"

// The text of a variadic function's arguments after `format`, formatted
// into the character array `text` (cut to its size).
#define FORMAT_VARIADIC(text, format)                      \
    do {                                                  \
        va_list args_;                                    \
        va_start(args_, format);                          \
        std::vsnprintf(text, sizeof text, format, args_); \
        va_end(args_);                                    \
    } while (0)

namespace {

constexpr uint32_t kTotalColour = 0xFF000080;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kPanelColour = 0xC0000000;
// Ticks start two pixels above the bars, so they stand out past the timeline's top edge.
constexpr float kTimelineTop = 10.0f, kTimelineBottom = 20.0f, kTickTop = 8.0f;
constexpr float kTimelineDepth = 0.5f, kTickDepth = 0.4f, kTextDepth = 0.7f;
constexpr float kPanelHeight = 100.0f;
constexpr int kTabWidth = 64;
// Every formatted string is cut to this many bytes, so at most 2047 characters plus the terminator
// reach the font.
constexpr size_t kFormatBuffer = 2048;
// Gestures split the screen into this many cells on each axis.
constexpr int kGestureGrid = 10;
// Word wrapping keeps this far from the screen's right edge; lines are
// this far apart beyond the height of '@'.
constexpr int kWrapMargin = 4;
constexpr int kLineGap = 2;
// The runtime's caption on the panel: major, minor, build and revision.
constexpr int kVersionMajor = 1, kVersionMinor = 2, kVersionBuild = 0;
constexpr const char* kRevision = "r0";

// Sole holder of profiler and overlay state. markers fills in order up to used, and stack holds
// the indices of the depth markers still open. Times are in Timing_Time units, which the
// frame-rate step treats as microseconds.
struct Profiler {
    ProfileMarker markers[kProfileMaxMarkers];
    int32_t used = 0;
    int32_t stack[kProfileMaxDepth];
    int32_t depth = 0;
    bool frameStarted = false;
    int64_t frameStart = 0;
    int64_t lastFrameTime = 0;
    float fps = 0.0f;
    int32_t frames = 0;
    // Starting at the extremes makes the first counted frame become both minimum and maximum.
    int32_t minimum = kProfileMinStart;
    int32_t maximum = kProfileMaxStart;
    int32_t average = kProfileAverageStart;
    // Off until the show-FPS option turns the FPS line on (debug mode).
    uint32_t flags = 0;
    // Index of the next step of whichever gesture is being tracked.
    int gesture = 0;
    bool paused = false;
    int lastSwaps = 0, lastBatches = 0;  // the last finished frame's counters
    // Texture id of the debug font, or -1 until the first text draw creates it.
    int fontTexture = -1;
    bool gameNamed = false;  // a game header was loaded: the panel names the game
    std::string gameName;
    int gameMajor = 0, gameMinor = 0;
    bool markedSprite = false;  // an object carried the special sprite flag
    OverlayPointerSource pointer = nullptr;
};

// The one instance that every function in this file reads and writes.
Profiler g_profile;

// Each step: grid x in bits 0-7, grid y in 8-15, tolerance in 16-23.
constexpr uint32_t Step(uint32_t x, uint32_t y, uint32_t tolerance) { return x | y << 8 | tolerance << 16; }
// Corners, then the centre: top-left, top-right, bottom-right, bottom-left, ...
const uint32_t kOpenPanel[7] = {Step(0, 0, 1), Step(9, 0, 1), Step(9, 9, 1), Step(0, 9, 1),
                                Step(0, 0, 1), Step(5, 5, 2), Step(5, 5, 2)};
// The centre, then each corner in turn with the centre between them: eight clicks in all.
const uint32_t kShowFpsButton[8] = {Step(5, 5, 2), Step(0, 0, 1), Step(5, 5, 2), Step(9, 0, 1),
                                    Step(5, 5, 2), Step(9, 9, 1), Step(5, 5, 2), Step(0, 9, 1)};

// Advances a gesture by one click; true when its last step was matched.
template <int N>
bool GestureClick(const uint32_t (&steps)[N], int x, int y, int width, int height) {
    // Without a screen size no cell can be found, so the click is ignored and progress is kept.
    if (width <= 0 || height <= 0) return false;
    // Position as a fraction of the screen, scaled to the grid and truncated: x 950 on a width of
    // 1000 gives 9.5, cell 9.
    int cellX = static_cast<int>(static_cast<float>(x) / static_cast<float>(width) * kGestureGrid);
    int cellY = static_cast<int>(static_cast<float>(y) / static_cast<float>(height) * kGestureGrid);
    bool inGrid = cellX >= 0 && cellX < kGestureGrid && cellY >= 0 && cellY < kGestureGrid;
    // Both gestures share the index, so an index left by the eight-step gesture can exceed a
    // shorter gesture's length; tracking then starts again.
    if (g_profile.gesture >= N) g_profile.gesture = 0;
    uint32_t step = steps[g_profile.gesture];
    int sx = static_cast<int>(step & 0xFF), sy = static_cast<int>(step >> 8 & 0xFF);
    int tolerance = static_cast<int>(step >> 16 & 0xFF);
    int dx = cellX - sx, dy = cellY - sy;
    // A click outside the grid, or more than the step's tolerance away on either axis, drops all
    // progress, and that click is not tried as a first step. Step(5, 5, 2) accepts cells 3 to 7 on
    // each axis.
    if (!inGrid || dx < -tolerance || dx > tolerance || dy < -tolerance || dy > tolerance) {
        g_profile.gesture = 0;
        return false;
    }
    // A match advances; only matching the last step reports the gesture, and progress restarts for
    // the next one.
    if (++g_profile.gesture < N) return false;
    g_profile.gesture = 0;
    return true;
}

// Swaps byte 0 and byte 2, keeping alpha and the middle byte: 0x11223344 becomes 0x11443322.
uint32_t DeviceColour(uint32_t colour) {
    return (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | (colour >> 16 & 0xFFu);
}

void PutVertex(FullVertex* v, float x, float y, float z, uint32_t colour, float u = 0.0f, float w = 0.0f) {
    *v = FullVertex{x, y, z, colour, u, w};
}

// A solid rectangle as two untextured triangles; if no vertices can be had, nothing is drawn.
void Bar(float left, float right, float top, float bottom, float depth, uint32_t colour) {
    auto* v = static_cast<FullVertex*>(Graphics::AllocVerts(kPrimitiveTriangleList, nullptr, sizeof(FullVertex), 6));
    if (v == nullptr) return;
    PutVertex(v + 0, left, top, depth, colour);
    PutVertex(v + 1, right, top, depth, colour);
    PutVertex(v + 2, right, bottom, depth, colour);
    PutVertex(v + 3, right, bottom, depth, colour);
    PutVertex(v + 4, left, bottom, depth, colour);
    PutVertex(v + 5, left, top, depth, colour);
}

void Tick(float x) {
    auto* v = static_cast<FullVertex*>(Graphics::AllocVerts(kPrimitiveLineList, nullptr, sizeof(FullVertex), 2));
    if (v == nullptr) return;
    PutVertex(v + 0, x, kTickTop, kTickDepth, kWhite);
    PutVertex(v + 1, x, kTimelineBottom, kTickDepth, kWhite);
}

// kProfileTimelineScale microseconds span the full width. On a 1280-pixel screen a
// 16667-microsecond frame ends near x 320, at the second tick. Markers are placed relative to
// frameStart and drawn after the white whole-frame bar.
void DrawTimeline(int width) {
    float w = static_cast<float>(width);
    Bar(0.0f, static_cast<float>(g_profile.lastFrameTime) / kProfileTimelineScale * w, kTimelineTop, kTimelineBottom,
        kTimelineDepth, kWhite);
    for (int32_t i = 0; i < g_profile.used; ++i) {
        const ProfileMarker& m = g_profile.markers[i];
        float left = static_cast<float>(m.start - g_profile.frameStart) / kProfileTimelineScale * w;
        float right = static_cast<float>(m.end - g_profile.frameStart) / kProfileTimelineScale * w;
        Bar(left, right, kTimelineTop, kTimelineBottom, kTimelineDepth, DeviceColour(m.colour));
    }
    // Integer maths: a width of 1001 puts ticks at 0, 250, 500, 750 and 1001.
    for (int quarter = 0; quarter <= 4; ++quarter) Tick(static_cast<float>(width * quarter / 4));
}

// Each glyph has four bytes in the table: texture x and y, then width and height, as
// DebugFont_DrawText uses them. Characters outside the font's range have no entry.
const uint8_t* Glyph(unsigned char c) {
    if (c < kDebugFontFirst || c > kDebugFontLast) return nullptr;
    return DebugFont_GlyphTable() + 4 * (c - kDebugFontFirst);
}

int GlyphWidth(unsigned char c) {
    const uint8_t* g = Glyph(c);
    return g != nullptr ? g[2] : 0;
}

int GlyphHeight(unsigned char c) {
    const uint8_t* g = Glyph(c);
    return g != nullptr ? g[3] : 0;
}

// The sum of the glyph widths of the first `count` characters (all of them by default).
float TextWidth(const char* text, size_t count = SIZE_MAX) {
    float width = 0.0f;
    // Stops at the terminator even when count is larger; characters without a glyph add nothing.
    for (size_t i = 0; i < count && text[i] != 0; ++i) {
        width += static_cast<float>(GlyphWidth(static_cast<unsigned char>(text[i])));
    }
    return width;
}

// Zeroed first, so callers see 0 rather than an unset value if the query writes nothing.
void ScreenSize(int* width, int* height) {
    *width = 0;
    *height = 0;
    Graphics::GetScreenSize(width, height);
}

// Where `count` characters of text start to lie centred on the game screen.
float CentredLeft(const char* text, int count) {
    int width = 0, height = 0;
    ScreenSize(&width, &height);
    const float textWidth = TextWidth(text, static_cast<size_t>(count));
    // Truncated to a whole pixel: a 101-pixel text on a 1280-pixel screen starts at (1280 - 101 +
    // 1) / 2 = 590.
    return static_cast<float>(static_cast<int>((static_cast<float>(width) - textWidth + 1) / 2));
}

// The backdrop covers the top kPanelHeight pixels across the full width, and the text goes over
// it.
void DrawPanel(int width) {
    Bar(0.0f, static_cast<float>(width), 0.0f, kPanelHeight, kTimelineDepth, DeviceColour(kPanelColour));
    char caption[kFormatBuffer];
    // The runtime caption ends in '*' once any object has carried the marked sprite flag.
    std::snprintf(caption, sizeof caption, "Kibo Games Runner v%d.%d(%d)[%s]%c", kVersionMajor, kVersionMinor,
                  kVersionBuild, kRevision, g_profile.markedSprite ? '*' : ' ');
    DebugFont_DrawCentered(40.0f, kBlack, kWhite, caption);
    if (g_profile.gameNamed) {
        std::snprintf(caption, sizeof caption, "Game : %s v%d.%d", g_profile.gameName.c_str(), g_profile.gameMajor,
                      g_profile.gameMinor);
        DebugFont_DrawCentered(54.0f, kBlack, kWhite, caption);
    }
    // Placed to match the close hit box that Overlay_Click tests.
    DebugFont_Print(static_cast<float>(width - 80), 80.0f, kWhite, "CLOSE");
    // The FPS toggle appears only after its gesture has been made; its label reports the FPS flag.
    if ((g_profile.flags & kOverlayFpsButton) != 0)
        DebugFont_Print(10.0f, 10.0f, kWhite, "%s", (g_profile.flags & kOverlayFps) != 0 ? "FPS : ON" : "FPS : OFF");
}

// Draws four copies in the outline colour, shifted left, right, up one and down two pixels, then
// draws the text itself last so it lies on top.
void Outlined(float x, float y, uint32_t outline, uint32_t colour, const char* text, int count) {
    DebugFont_DrawText(x - 1, y, 1, 1, outline, text, count);
    DebugFont_DrawText(x + 1, y, 1, 1, outline, text, count);
    DebugFont_DrawText(x, y - 1, 1, 1, outline, text, count);
    DebugFont_DrawText(x, y + 2, 1, 1, outline, text, count);
    DebugFont_DrawText(x, y, 1, 1, colour, text, count);
}

}  // namespace

// The font's texture is made on the first text drawn: a game that never
// shows the overlay keeps its texture ids as they were.  A device started
// anew starts a new texture table, so an id from before names nothing.
void Profile_Init() {
    // Forgets the old font texture id so the next text draw creates one on the current device.
    g_profile.fontTexture = -1;
    g_profile.depth = 0;
    g_profile.frameStarted = false;
}

// Marker 0 is always the root "Total" marker: used restarts at 0 and nothing is open, so its Begin
// cannot be refused.
void Profile_FrameReset() {
    g_profile.depth = 0;
    g_profile.frameStarted = true;
    g_profile.frameStart = Timing_Time();
    g_profile.used = 0;
    Graphics::ResetFrameCounters();
    Profile_Begin(kTotalColour, "Total");
}

void Profile_Begin(uint32_t colour, const char* name) {
    // A Begin with no frame open starts one first, so its marker lands after Total.
    if (!g_profile.frameStarted) Profile_FrameReset();
    // Markers too deep to keep are not recorded at all: their ends then pop
    // their parents' records early, but never write past the stack.
    if (g_profile.used >= kProfileMaxMarkers || g_profile.depth >= kProfileMaxDepth) return;
    int32_t index = g_profile.used++;
    g_profile.stack[g_profile.depth++] = index;
    // end stays 0 until the matching Profile_End.
    g_profile.markers[index] = ProfileMarker{Timing_Time(), 0, colour, name};
}

void Profile_End() {
    // Ends beyond the open markers are ignored.
    if (g_profile.depth == 0) return;
    g_profile.markers[g_profile.stack[--g_profile.depth]].end = Timing_Time();
}

void Profile_CountFrame(float fps) {
    g_profile.fps = fps;
    // The first kProfileWarmupFrames + 1 calls only count frames; statistics start on the call
    // that sees frames at 101.
    if (g_profile.frames > kProfileWarmupFrames) {
        int32_t whole = static_cast<int32_t>(fps);
        if (whole < g_profile.minimum) g_profile.minimum = whole;
        if (whole > g_profile.maximum) g_profile.maximum = whole;
        // Each new rate takes half the weight and the result is truncated: an average of 30 and a
        // rate of 60.9 give 45.
        g_profile.average = static_cast<int32_t>((static_cast<float>(g_profile.average) + fps) / 2.0f);
    }
    ++g_profile.frames;
}

void Overlay_Draw() {
    // Closing a frame that never began opens one first, so marker 0 exists.
    if (!g_profile.frameStarted) Profile_FrameReset();
    // Closes the innermost open marker, which is Total only when every Begin had its End.
    Profile_End();
    const ProfileMarker& total = g_profile.markers[0];
    // The frame time includes presenting: 15000 measured plus 1667 gives 16667, about 60 fps.
    g_profile.lastFrameTime = total.end - total.start + Graphics::GetPresentMicroseconds();
    g_profile.lastSwaps = Graphics::TextureSwaps();
    g_profile.lastBatches = Graphics::VertexBatches();
    // Markers left open are dropped so the next frame's stack starts empty.
    g_profile.depth = 0;
    float fps = g_profile.lastFrameTime > 0 ? 1000000.0f / static_cast<float>(g_profile.lastFrameTime) : 0.0f;
    Profile_CountFrame(fps);
    int width = 0, height = 0;
    ScreenSize(&width, &height);
    int px = 0, py = 0;
    // At most one pointer release per frame is handled, before drawing, so a click's flag change
    // shows in this same frame.
    if (g_profile.pointer != nullptr && g_profile.pointer(&px, &py)) Overlay_Click(px, py, width, height);
    // Nothing is drawn unless the FPS line or the panel is on and the screen size is known.
    if ((g_profile.flags & (kOverlayFps | kOverlayPanel)) != 0 && width > 0 && height > 0) {
        Overlay_BeginDraw();
        if ((g_profile.flags & kOverlayFps) != 0) {
            // While paused the timeline is hidden, but the rate and counters still show.
            if (!g_profile.paused) DrawTimeline(width);
            DebugFont_PrintOutlined(0.0f, 0.0f, kBlack, kWhite, "%dfps\t\t(%d)(%d)", static_cast<int>(fps),
                                    Graphics::TextureSwaps(), Graphics::VertexBatches());
        }
        if ((g_profile.flags & kOverlayPanel) != 0) DrawPanel(width);
        Overlay_EndDraw();
    }
    // The next Begin or frame close then starts a new frame.
    g_profile.frameStarted = false;
}

void Overlay_Click(int x, int y, int width, int height) {
    uint32_t& flags = g_profile.flags;
    // While the panel is closed, clicks only feed the opening gesture.
    if ((flags & kOverlayPanel) == 0) {
        if (GestureClick(kOpenPanel, x, y, width, height)) flags |= kOverlayPanel;
        return;
    }
    // Hit box of the CLOSE label. Closing also removes the FPS toggle, so it must be gestured for
    // again.
    if (x > width - 80 && x < width - 16 && y >= 81 && y <= 95) {
        flags &= ~(kOverlayPanel | kOverlayFpsButton);
        return;
    }
    if ((flags & kOverlayFpsButton) != 0) {
        // Hit box of the FPS label drawn at (10, 10); each click flips the FPS line.
        if (x >= 11 && x <= 73 && y >= 11 && y <= 25) flags ^= kOverlayFps;
    } else if (GestureClick(kShowFpsButton, x, y, width, height)) {
        flags |= kOverlayFpsButton;
    }
}

void Overlay_BindFontTexture() {
    // Creates the font texture on first use, as DebugFont_DrawText does.
    if (g_profile.fontTexture < 0) g_profile.fontTexture = DebugFont_CreateTexture();
    Graphics::SetTexture(0, GR_Texture_Get_Device(g_profile.fontTexture));
}

void Profile_PrintStats() {
    dbg_csol.Output("---------------------------------------------------------------\n");
    dbg_csol.Output("minFPS, maxFPS, avgFPS\n");
    dbg_csol.Output("%d, %d, %d\n", g_profile.minimum, g_profile.maximum, g_profile.average);
    dbg_csol.Output("---------------------------------------------------------------\n");
}

float Profile_Fps() { return g_profile.fps; }
void Profile_LastFrameCounts(int* textureSwaps, int* vertexBatches) {
    *textureSwaps = g_profile.lastSwaps;
    *vertexBatches = g_profile.lastBatches;
}
int32_t Profile_MarkerCount() { return g_profile.used; }
int32_t Profile_Depth() { return g_profile.depth; }
const ProfileMarker* Profile_Marker(int32_t index) {
    // Only markers recorded in the current frame are returned; any other index gives null.
    return index >= 0 && index < g_profile.used ? &g_profile.markers[index] : nullptr;
}
void Profile_Stats(int32_t* minimum, int32_t* maximum, int32_t* average, int32_t* frames) {
    *minimum = g_profile.minimum;
    *maximum = g_profile.maximum;
    *average = g_profile.average;
    *frames = g_profile.frames;
}
// Also clears the markers and ends any frame, so the profiler starts empty.
void Profile_ResetStats() {
    g_profile.frames = 0;
    g_profile.minimum = kProfileMinStart;
    g_profile.maximum = kProfileMaxStart;
    g_profile.average = kProfileAverageStart;
    g_profile.used = 0;
    g_profile.depth = 0;
    g_profile.frameStarted = false;
}
uint32_t Overlay_Flags() { return g_profile.flags; }
void Overlay_SetFlags(uint32_t flags) { g_profile.flags = flags; }
void Overlay_SetPointerSource(OverlayPointerSource source) { g_profile.pointer = source; }
void Overlay_SetPaused(bool paused) { g_profile.paused = paused; }

// Positions as DebugFont_DrawText does at scale 1. The start is truncated, and a tab moves to the
// next multiple of 64 (70 goes to 128, while 64 stays at 64). Glyphs add their width, and other
// characters add nothing.
float DebugFont_Advance(float x, const char* text) {
    float at = static_cast<float>(static_cast<int>(x));
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p == '\t') {
            int whole = static_cast<int>(at);
            at = static_cast<float>((whole + kTabWidth - 1) / kTabWidth * kTabWidth);
        } else if (const uint8_t* g = Glyph(*p)) {
            at += g[2];
        }
    }
    return at;
}

void DebugFont_DrawText(float x, float y, float xScale, float yScale, uint32_t colour, const char* text,
                        int maxCharacters) {
    // Empty text draws nothing and creates no texture.
    if (text == nullptr || maxCharacters <= 0) return;
    int count = 0;
    while (count < maxCharacters && text[count] != 0) ++count;
    if (count == 0) return;
    if (g_profile.fontTexture < 0) g_profile.fontTexture = DebugFont_CreateTexture();
    DeviceTexture* texture = GR_Texture_Get_Device(g_profile.fontTexture);
    // Six vertices per character are reserved at once; those left unfilled are given back at the
    // end.
    auto* v = static_cast<FullVertex*>(
        Graphics::AllocVerts(kPrimitiveTriangleList, texture, sizeof(FullVertex), 6 * count));
    if (v == nullptr) return;
    uint32_t device = DeviceColour(colour);
    float at = static_cast<float>(static_cast<int>(x));
    float top = static_cast<float>(static_cast<int>(y));
    int unused = 0;
    for (int i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        const uint8_t* g = Glyph(c);
        // A tab is handled before its glyph, so it aligns even if the font has a glyph for it.
        if (c == '\t') {
            int whole = static_cast<int>(at);
            at = static_cast<float>((whole + kTabWidth - 1) / kTabWidth * kTabWidth);
        } else if (g != nullptr && c != ' ') {
            float w = g[2] * xScale, h = g[3] * yScale;
            // The glyph's pixel box in the font texture, divided by 256 and 128 into texture
            // coordinates.
            float u0 = g[0] / 256.0f, v0 = g[1] / 128.0f;
            float u1 = (g[0] + g[2]) / 256.0f, v1 = (g[1] + g[3]) / 128.0f;
            PutVertex(v + 0, at, top, kTextDepth, device, u0, v0);
            PutVertex(v + 1, at + w, top, kTextDepth, device, u1, v0);
            PutVertex(v + 2, at + w, top + h, kTextDepth, device, u1, v1);
            PutVertex(v + 3, at + w, top + h, kTextDepth, device, u1, v1);
            PutVertex(v + 4, at, top + h, kTextDepth, device, u0, v1);
            PutVertex(v + 5, at, top, kTextDepth, device, u0, v0);
            // Filled quads are packed from the front; continue keeps them out of the unused count.
            v += 6;
            at += w;
            continue;
        } else if (g != nullptr) {
            at += g[2] * xScale;
        }
        // Spaces, tabs and characters without a glyph draw nothing.
        unused += 6;
    }
    // The unused vertices are all at the end of the reservation, because filled quads were packed
    // from its front.
    if (unused > 0) Graphics::ReturnVerts(unused);
}

void DebugFont_Print(float x, float y, uint32_t colour, const char* format, ...) {
    char text[kFormatBuffer];
    FORMAT_VARIADIC(text, format);
    // The buffer size is only an upper limit; drawing stops at the formatted text's terminator.
    DebugFont_DrawText(x, y, 1.0f, 1.0f, colour, text, static_cast<int>(sizeof text));
}

void DebugFont_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
    char text[kFormatBuffer];
    FORMAT_VARIADIC(text, format);
    Outlined(x, y, outline, colour, text, static_cast<int>(std::strlen(text)));
}

void DebugFont_DrawCentered(float y, uint32_t outline, uint32_t colour, const char* text) {
    const int count = static_cast<int>(std::strlen(text));
    Outlined(CentredLeft(text, count), y, outline, colour, text, count);
}

namespace {

// Where the line that starts at `text` ends (exclusive), wrapped to `limit`
// pixels: at a line break, else at the last blank before the line would
// pass the limit, else where it passes it; never before its first character.
const char* WrappedLineEnd(const char* text, int limit) {
    int width = 0;
    const char* lastBlank = nullptr;
    const char* p = text;
    for (; *p != 0 && *p != '\n'; ++p) {
        int next = width + GlyphWidth(static_cast<unsigned char>(*p));
        // p > text lets the first character through even when it is wider than the limit, so every
        // line makes progress. With 10-pixel glyphs and a limit of 100, "hello world" breaks at
        // the blank after "hello", because "d" would reach 110.
        if (next > limit && p > text) return lastBlank != nullptr ? lastBlank : p;
        // Remembers the blank so the break falls before the word that overflows.
        if (*p == ' ') lastBlank = p;
        width = next;
    }
    return p;
}

}  // namespace

void DebugFont_Printf(int x, int y, uint32_t outline, uint32_t colour, const char* format, ...) {
    char text[kFormatBuffer];
    FORMAT_VARIADIC(text, format);
    int width = 0, height = 0;
    ScreenSize(&width, &height);
    const int lineHeight = GlyphHeight('@') + kLineGap;
    const char* p = text;
    for (float top = static_cast<float>(y);; top += static_cast<float>(lineHeight)) {
        while (*p == ' ' || *p == '\n') ++p;
        // The skip above also consumes the blank a line broke at, so the next line starts at its
        // word.
        if (*p == 0) break;
        const char* end = WrappedLineEnd(p, width - kWrapMargin);
        const int count = static_cast<int>(end - p);
        // Each line is centred on its own width when x is the centring value.
        const float left = x == kDebugFontCentreX ? CentredLeft(p, count) : static_cast<float>(x);
        if (outline != 0) {
            Outlined(left, top, outline, colour, p, count);
        } else {
            DebugFont_DrawText(left, top, 1, 1, colour, p, count);
        }
        p = end;
    }
}

void DebugFont_DrawCenteredIn(float y, float right, uint32_t colour, const char* format, ...) {
    char text[kFormatBuffer];
    FORMAT_VARIADIC(text, format);
    // Centres in the span from 0 to right: text 101 wide with right 1279 starts at 589.5, which
    // drawing truncates to 589.
    DebugFont_DrawText((right + 1 - TextWidth(text)) / 2, y, 1, 1, colour, text, static_cast<int>(sizeof text));
}

void GR_Overlay_Set_Game_Name(const char* name, int majorVersion, int minorVersion) {
    g_profile.gameNamed = true;
    // A null name is kept as an empty one, and from now on the panel shows the game line.
    g_profile.gameName = name != nullptr ? name : "";
    g_profile.gameMajor = majorVersion;
    g_profile.gameMinor = minorVersion;
}

void GR_Overlay_Set_Marker_Sprite(int sprite) {
    // Sticky: once an object has carried the flag, the caption keeps its '*'.
    if (sprite != 0) g_profile.markedSprite = true;
}
