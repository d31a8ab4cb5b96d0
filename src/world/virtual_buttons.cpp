/*
 * Holds up to kVirtualButtonCount on-screen rectangles and turns pointer presses over them into
 * key or mouse-button input of the step. The records are one array made by IO_CreateVirtualButtons
 * and filled from the options ini file or through IO_VirtualButtonAdd and IO_VirtualButton, with
 * flags 0 marking a free record. Presses wait in g_pointers after IO_SetPointer until
 * IO_FoldVirtualButtons consumes them once per step, compares the buttons they hit with g_previous
 * and ORs pressed, held or released marks into g_InputStep. IO_DrawVirtualButtons outlines the
 * visible active buttons in window space.
 */
#include "world/virtual_buttons.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cstdio>
#include <string>

#include "foundation/ini.h"
#include "foundation/int_math.h"
#include "graphics/graphics.h"
#include "script/constants.h"
#include "world/input_recording.h"
#include "world/input_state.h"
#include "world/main_window.h"

namespace {

constexpr char kIniSection[] = "IO_VIRTUAL_BUTTONS";
// The high bit of a pointer record's word marks a press not yet folded; the fold clears it, so
// each IO_SetPointer counts in one fold only.
constexpr uint32_t kPointerPending = 1u << 31;
constexpr int kWhite = 0xFFFFFF;

struct PointerRecord {
    uint32_t word;  // bit 31: a press waits for the fold
    int32_t x, y;   // window position
};

// Null before IO_CreateVirtualButtons and after IO_FreeVirtualButtons; every function that reads
// records checks it first.
VirtualButton* g_buttons = nullptr;  // kVirtualButtonCount records while the input runs
PointerRecord g_pointers[kVirtualButtonCount];
// One bit per button: down in the last step.  All 128 buttons have a bit,
// so every one of them can be told apart.
std::bitset<kVirtualButtonCount> g_previous;
// A std::string copy of the TEXTURE value, so the pointer IO_VirtualButtonTexture returns does not
// depend on the ini file's strings; cleared on create.
std::string g_texture;

bool Active(const VirtualButton& b) { return (b.flags & kVirtualButtonActive) != 0; }

// A constant's value by its name as the ini file writes it ("VK_LEFT" is the
// constant vk_left); 0 when there is none.
int32_t ConstantValue(const char* name) {
    std::string lower = name;
    // The name is lower-cased before the lookup; a constant that is missing or not a real gives 0,
    // and a real is truncated.
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const ScriptValue* value = Code_Constant_FindValue(lower.c_str());
    return value != nullptr && value->kind == VALUE_REAL ? int_math::TruncToInt32(value->real) : 0;
}

bool StartsWith(const char* text, const char* prefix) { return std::string(text).rfind(prefix, 0) == 0; }

int32_t KeyOf(const char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    // "VK_" names keep only the low byte of the constant; "MB_" names give no key so ButtonOf can
    // take them; any other text gives its first character's code, "A" giving 65, and a leading
    // space gives none.
    if (StartsWith(text, "VK_")) return ConstantValue(text) & 0xFF;
    if (StartsWith(text, "MB_")) return 0;
    unsigned char first = static_cast<unsigned char>(text[0]);
    return isspace(first) ? 0 : first;
}

// Only "MB_" names give a mouse button; any other text, null included, gives 0.
int32_t ButtonOf(const char* text) { return text != nullptr && StartsWith(text, "MB_") ? ConstantValue(text) : 0; }


// The window sizes handed back are the port sizes, which callers pair with the GUI size to convert
// between the two spaces.
void GuiScale(int* guiWidth, int* guiHeight, int* windowWidth, int* windowHeight) {
    GR_Get_GUI_Size(guiWidth, guiHeight);
    *windowWidth = GR_Get_Port_Width();
    *windowHeight = GR_Get_Port_Height();
}

void Apply(bool down, bool changed, uint8_t* pressed, uint8_t* held, uint8_t* released) {
    // Marks are ORed in, so they add to what the live input already set and never clear it; a
    // newly down button gives pressed, one still down gives held and one let go gives released.
    if (down && changed) *pressed |= 1;
    if (down && !changed) *held |= 1;
    if (!down && changed) *released |= 1;
}

}  // namespace

void IO_CreateVirtualButtons() {
    // Recreating drops any earlier records; value-initialisation leaves every flag 0, so all
    // records start free.
    delete[] g_buttons;
    g_buttons = new VirtualButton[kVirtualButtonCount]();
    for (int32_t i = 0; i < kVirtualButtonCount; ++i) g_buttons[i].number = static_cast<uint16_t>(i);
    g_previous.reset();
    g_texture.clear();
}

void IO_FreeVirtualButtons() {
    delete[] g_buttons;
    g_buttons = nullptr;
    g_previous.reset();
}

void IO_ClearPointerRecords() {
    for (PointerRecord& p : g_pointers) p = PointerRecord{};
}

int32_t IO_VirtualButtonFarEdge(int32_t start, int32_t size) {
    // Summing in 64 bits and clamping keeps the edge in range: start 2147483600 with size 100
    // gives 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{start} + size, INT32_MIN, INT32_MAX));
}

VirtualButton* IO_VirtualButtonAdd() {
    if (g_buttons == nullptr) return nullptr;
    for (int32_t i = 0; i < kVirtualButtonCount; ++i)
        if (g_buttons[i].flags == 0) return &g_buttons[i];
    return nullptr;
}

VirtualButton* IO_VirtualButton(int32_t index) {
    return g_buttons != nullptr && index >= 0 && index < kVirtualButtonCount ? &g_buttons[index] : nullptr;
}

void IO_VirtualButtonDelete(int32_t index) {
    if (VirtualButton* b = IO_VirtualButton(index)) b->flags = 0;
}

void IO_VirtualButtonClearAll() {
    for (int32_t i = 0; i < kVirtualButtonCount; ++i) IO_VirtualButtonDelete(i);
}

void IO_LoadVirtualButtons(const IniFile* options) {
    if (options == nullptr) return;
    // A NUM_BUTTONS of 0 or less loads nothing, yet TEXTURE still replaces any earlier name.
    int32_t count = options->ReadInt(kIniSection, "NUM_BUTTONS", 0);
    const char* texture = options->ReadString(kIniSection, "TEXTURE", "");
    g_texture = texture != nullptr ? texture : "";
    // More buttons than records cannot all be taken: the rest are dropped.
    for (int32_t i = 0; i < count && i < kVirtualButtonCount; ++i) {
        char section[32];
        snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        // Each ini button takes the first free record, so record indices follow the ini order only
        // when all records were free.
        VirtualButton* b = IO_VirtualButtonAdd();
        if (b == nullptr) return;
        // The record's own index survives the reset to a blank record.
        uint16_t number = b->number;
        *b = VirtualButton{};
        b->number = number;
        b->left = options->ReadInt(section, "X", 0);
        b->top = options->ReadInt(section, "Y", 0);
        b->width = options->ReadInt(section, "W", 0);
        b->height = options->ReadInt(section, "H", 0);
        b->right = IO_VirtualButtonFarEdge(b->left, b->width);
        b->bottom = IO_VirtualButtonFarEdge(b->top, b->height);
        b->u = options->ReadInt(section, "U", 0);
        b->v = options->ReadInt(section, "V", 0);
        b->key = KeyOf(options->ReadString(section, "KEY", ""));
        b->mouseButton = ButtonOf(options->ReadString(section, "BUTTON", ""));
        // Only the active flag is set, so loaded buttons start hidden.
        b->flags = kVirtualButtonActive;
    }
}

const char* IO_VirtualButtonTexture() { return g_texture.c_str(); }

void IO_SetPointer(int32_t pointer, int32_t x, int32_t y) {
    if (pointer < 0 || pointer >= kVirtualButtonCount) return;
    g_pointers[pointer] = PointerRecord{kPointerPending, x, y};
}

void IO_FoldVirtualButtons() {
    // A recording already holds what the buttons did; live pointers must not
    // add to what it plays back.
    if (g_buttons == nullptr || IO_IsPlayingBack()) return;
    // While mouseHeld[0] of the live input is set, the mouse acts as pointer 0 and is pressed
    // again at every fold.
    if (g_InputLive.mouseHeld[0] != 0) IO_SetPointer(0, g_InputLive.mouseX, g_InputLive.mouseY);
    int guiWidth, guiHeight, windowWidth, windowHeight;
    GuiScale(&guiWidth, &guiHeight, &windowWidth, &windowHeight);
    std::bitset<kVirtualButtonCount> now;
    for (PointerRecord& p : g_pointers) {
        if ((p.word & kPointerPending) == 0) continue;
        p.word &= ~kPointerPending;
        // Without a drawing area (no window yet) positions are taken as they are.
        bool scaled = windowWidth > 0 && windowHeight > 0 && guiWidth > 0 && guiHeight > 0;
        int64_t px = scaled ? static_cast<int64_t>(p.x) * guiWidth / windowWidth : p.x;
        int64_t py = scaled ? static_cast<int64_t>(p.y) * guiHeight / windowHeight : p.y;
        for (int32_t i = 0; i < kVirtualButtonCount; ++i) {
            const VirtualButton& b = g_buttons[i];
            if (Active(b) && b.left <= px && px < b.right && b.top <= py && py < b.bottom) now.set(i);
        }
    }
    // Only pending pointers count, so a button is down in a fold only if a press reached it since
    // the previous fold; XOR with the last step's bits finds the buttons that went down or up.
    std::bitset<kVirtualButtonCount> changed = g_previous ^ now;
    InputStepState& s = g_InputStep;
    for (int32_t i = 0; i < kVirtualButtonCount; ++i) {
        const VirtualButton& b = g_buttons[i];
        if (!Active(b)) continue;
        // A key in 1..kInputKeyCount-1 takes precedence; the mouse button is used only when key is
        // 0, and it feeds device 0's slot mouseButton - 1.
        if (b.key > 0 && b.key < kInputKeyCount) {
            Apply(now[i], changed[i], &s.keyPressed[b.key], &s.keyHeld[b.key], &s.keyReleased[b.key]);
        } else if (b.key == 0 && b.mouseButton >= 1 && b.mouseButton <= kInputMouseButtons) {
            int slot = b.mouseButton - 1;  // device 0
            Apply(now[i], changed[i], &s.mousePressed[slot], &s.mouseHeld[slot], &s.mouseReleased[slot]);
        }
    }
    // Kept for the next fold; free and inactive buttons always count as up.
    g_previous = now;
}

void IO_DrawVirtualButtons() {
    if (g_buttons == nullptr) return;
    bool any = false;
    // The overlay is not begun at all when no active button is visible.
    for (int32_t i = 0; i < kVirtualButtonCount && !any; ++i)
        any = Active(g_buttons[i]) && (g_buttons[i].flags & kVirtualButtonVisible) != 0;
    if (!any) return;
    int guiWidth, guiHeight, windowWidth, windowHeight;
    GuiScale(&guiWidth, &guiHeight, &windowWidth, &windowHeight);
    // The GUI size divides below, so it must be positive.
    if (guiWidth <= 0 || guiHeight <= 0) return;
    Overlay_BeginDraw();
    for (int32_t i = 0; i < kVirtualButtonCount; ++i) {
        const VirtualButton& b = g_buttons[i];
        if (!Active(b) || (b.flags & kVirtualButtonVisible) == 0) continue;
        // The fold's scaling in reverse: GUI (200, 100) with the sizes above is drawn at window
        // (400, 200).
        auto sx = [&](int32_t x) { return static_cast<float>(static_cast<int64_t>(x) * windowWidth / guiWidth); };
        auto sy = [&](int32_t y) { return static_cast<float>(static_cast<int64_t>(y) * windowHeight / guiHeight); };
        GR_Draw_Rectangle_Color(sx(b.left), sy(b.top), sx(b.right), sy(b.bottom), kWhite, kWhite, kWhite, kWhite,
                                false);
    }
    Overlay_EndDraw();
}
