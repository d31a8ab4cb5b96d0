#include "resources/event_table.h"

#include <cstdio>
#include <cstring>

#include "resources/code_link.h"
#include "resources/game_file.h"
#include "resources/object.h"
#include "script/code.h"
#include "script/code_error.h"
#include "script/error_report.h"
#include "script/event_context.h"
#include "script/function_table.h"

namespace {

// The shared buffers of the formatted names.
constexpr size_t kNameBufferSize = 512;
constexpr size_t kKeyNameBufferSize = 64;
// The compiler's text in a compile-error message is cut here.
constexpr size_t kCompileMessageSize = 1024;
constexpr size_t kUnitNameSize = 512;

constexpr char kUnknown[] = "<unknown>";

// ---- action records -------------------------------------------------------------

// The first action record of an action list; 0 when the list is empty.
bool FirstActionRecord(uint32_t actionList, uint32_t* record) {
    uint32_t count = 0;
    *record = 0;
    if (!Wad_ReadU32(actionList, &count)) return Wad_Fail("an event's action list lies outside the file");
    if (count == 0) return true;
    if (!Wad_ReadU32(actionList + 4, record) || Wad_At(*record, kActionRecordSize) == nullptr)
        return Wad_Fail("an event's action record lies outside the file");
    return true;
}

// ---- names --------------------------------------------------------------------------

struct NamedNumber {
    int32_t number;
    const char* name;
};

const char* FindName(const NamedNumber* table, size_t count, int32_t number) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].number == number) return table[i].name;
    return nullptr;
}

constexpr NamedNumber kKeyNames[] = {
    {0, "<no key>"},   {1, "<any key>"},     {8, "<Backspace>"},    {9, "<Tab>"},     {13, "<Enter>"},
    {16, "<Shift>"},   {17, "<Ctrl>"},       {18, "<Alt>"},         {27, "<Escape>"}, {32, "<Space>"},
    {33, "<Page Up>"}, {34, "<Page Down>"},  {35, "<End>"},         {36, "<Home>"},   {37, "<Left>"},
    {38, "<Up>"},      {39, "<Right>"},      {40, "<Down>"},        {45, "<Insert>"}, {46, "<Delete>"},
    {106, "Keypad *"}, {107, "Keypad +"},    {109, "Keypad -"},     {110, "Keypad ."}, {111, "Keypad /"},
};

constexpr NamedNumber kMouseNames[] = {
    {0, "Left Button"},          {1, "Right Button"},          {2, "Middle Button"},
    {3, "No Button"},            {4, "Left Pressed"},          {5, "Right Pressed"},
    {6, "Middle Pressed"},       {7, "Left Released"},         {8, "Right Released"},
    {9, "Middle Released"},      {10, "Mouse Enter"},          {11, "Mouse Leave"},
    {16, "Joystick 1 Left"},     {17, "Joystick 1 Right"},     {18, "Joystick 1 Up"},
    {19, "Joystick 1 Down"},     {31, "Joystick 2 Left"},      {32, "Joystick 2 Right"},
    {33, "Joystick 2 Up"},       {34, "Joystick 2 Down"},      {50, "Glob Left Button"},
    {51, "Glob Right Button"},   {52, "Glob Middle Button"},   {53, "Glob Left Pressed"},
    {54, "Glob Right Pressed"},  {55, "Glob Middle Pressed"},  {56, "Glob Left Released"},
    {57, "Glob Right Released"}, {58, "Glob Middle Released"}, {60, "Mouse Wheel Up"},
    {61, "Mouse Wheel Down"},
};

constexpr NamedNumber kOtherNames[] = {
    {0, "Outside Room"}, {1, "Intersect Boundary"}, {2, "Game Start"},    {3, "Game End"},
    {4, "Room Start"},   {5, "Room End"},           {6, "No More Lives"}, {7, "Animation End"},
    {8, "End Of Path"},  {9, "No More Health"},     {30, "Close Button"},
};

// Joystick buttons 1 to 8 of joystick 1 (21-28) and 2 (36-43).
constexpr int32_t kJoystick1Buttons = 21;
constexpr int32_t kJoystick2Buttons = 36;
constexpr int32_t kJoystickButtonCount = 8;
// Other events numbered in runs: user events, outside and boundary views.
constexpr int32_t kUserEventCount = 16;
constexpr int32_t kOutsideView0 = 40;
constexpr int32_t kBoundaryView0 = 50;
constexpr int32_t kViewCount = 8;
// Other numbers from here on are asynchronous events.
constexpr int32_t kFirstAsyncEvent = 60;

bool InRun(int32_t number, int32_t first, int32_t count) { return number >= first && number < first + count; }

char g_keyName[kKeyNameBufferSize];
char g_mouseName[kNameBufferSize];
char g_otherName[kNameBufferSize];
char g_shortName[kNameBufferSize];
char g_fullName[kNameBufferSize];

}  // namespace

// ---- CEvent ------------------------------------------------------------------------------

CEvent::~CEvent() { delete m_code; }

bool CEvent::CreateFromEntry(uint32_t actionList) {
    uint32_t record = 0;
    if (!FirstActionRecord(actionList, &record)) return false;
    if (record == 0) return true;
    if (Wad_HasPrecompiledCode()) {
        int32_t index = -1;
        Wad_ReadI32(record + kActionCodeIndexByte, &index);
        m_text = "";
        m_code = Code_FromIndex(index, false);
        return true;
    }
    uint32_t textOffset = 0;
    Wad_ReadU32(record + kActionCodeTextByte, &textOffset);
    if (textOffset == 0) return true;
    m_text = Wad_String(textOffset);
    if (m_text == nullptr) return Wad_Fail("an action's code text lies outside the file");
    m_code = new CCode(m_text, false);
    return true;
}

bool CEvent::CompileAction(const char* objectName, int32_t type, int32_t number) {
    if (Wad_HasPrecompiledCode() || m_code == nullptr || m_code->IsCompiled()) return true;
    char name[kUnitNameSize];
    snprintf(name, sizeof name, "Object.%s.%s.%d", objectName != nullptr ? objectName : "",
             Event_GetName(type, number), g_eventContext.action);
    if (m_code->Compile(name)) return true;
    char message[kCompileMessageSize];
    snprintf(message, sizeof message, "COMPILATION ERROR in code action\n%s", Code_Error_LastText());
    Error_Show_Action(message, true);
    return false;
}

bool CEvent::Execute(CInstance* self, CInstance* other) {
    bool relative = ArgumentRelative_Get();
    ArgumentRelative_Set(0);
    ScriptValue result = ScriptValue_Zero();
    bool ok = Code_Execute_Report(self, other, m_code, &result);
    ScriptValue_Free(&result);
    ArgumentRelative_Set(relative ? 1 : 0);
    return ok;
}

// ---- names ----------------------------------------------------------------------------------

const char* Event_StepName(int32_t kind) {
    if (kind == kStepBegin) return "Begin";
    if (kind == kStepEnd) return "End";
    return "";
}

const char* Event_KeyName(int32_t key) {
    const char* fixed = FindName(kKeyNames, sizeof kKeyNames / sizeof *kKeyNames, key);
    if (fixed != nullptr) return fixed;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        snprintf(g_keyName, sizeof g_keyName, "%c-key", key);
    else if (key >= 96 && key <= 105)
        snprintf(g_keyName, sizeof g_keyName, "Keypad-%d", key - 96);
    else if (key >= 112 && key <= 123)
        snprintf(g_keyName, sizeof g_keyName, "F%d", key - 111);
    else
        return kUnknown;
    return g_keyName;
}

const char* Event_MouseName(int32_t number) {
    const char* fixed = FindName(kMouseNames, sizeof kMouseNames / sizeof *kMouseNames, number);
    if (fixed != nullptr) return fixed;
    if (InRun(number, kJoystick1Buttons, kJoystickButtonCount))
        snprintf(g_mouseName, sizeof g_mouseName, "Joystick 1 Button %d", number - kJoystick1Buttons + 1);
    else if (InRun(number, kJoystick2Buttons, kJoystickButtonCount))
        snprintf(g_mouseName, sizeof g_mouseName, "Joystick 2 Button %d", number - kJoystick2Buttons + 1);
    else
        return kUnknown;
    return g_mouseName;
}

const char* Event_OtherName(int32_t number) {
    const char* fixed = FindName(kOtherNames, sizeof kOtherNames / sizeof *kOtherNames, number);
    if (fixed != nullptr) return fixed;
    if (InRun(number, kOtherUser0, kUserEventCount))
        snprintf(g_otherName, sizeof g_otherName, "User Defined %d", number - kOtherUser0);
    else if (InRun(number, kOutsideView0, kViewCount))
        snprintf(g_otherName, sizeof g_otherName, "Outside View %d", number - kOutsideView0);
    else if (InRun(number, kBoundaryView0, kViewCount))
        snprintf(g_otherName, sizeof g_otherName, "Boundary View %d", number - kBoundaryView0);
    else
        return kUnknown;
    return g_otherName;
}

const char* Event_AsyncName(int32_t number) {
    if (number == 60) return "Image Loaded";
    if (number == 61) return "Sound Loaded";
    return kUnknown;
}

const char* Event_GetName(int32_t type, int32_t number) {
    char* out = g_shortName;
    switch (type) {
    case EVENT_CREATE: return "Create";
    case EVENT_DESTROY: return "Destroy";
    case EVENT_ALARM: snprintf(out, kNameBufferSize, "Alarm %d", number); return out;
    case EVENT_STEP: snprintf(out, kNameBufferSize, "%sStep", Event_StepName(number)); return out;
    case EVENT_COLLISION: return Object_Name(number);
    case EVENT_KEYBOARD: return Event_KeyName(number);
    case EVENT_MOUSE: return Event_MouseName(number);
    case EVENT_OTHER: return number >= kFirstAsyncEvent ? Event_AsyncName(number) : Event_OtherName(number);
    case EVENT_DRAW: return "Draw";
    case EVENT_KEYPRESS: snprintf(out, kNameBufferSize, "press %s", Event_KeyName(number)); return out;
    case EVENT_KEYRELEASE: snprintf(out, kNameBufferSize, "release %s", Event_KeyName(number)); return out;
    default: return "<Unknown Event>";
    }
}

const char* Event_GetFullName(int32_t type, int32_t number) {
    char* out = g_fullName;
    switch (type) {
    case EVENT_CREATE: return "Create Event";
    case EVENT_DESTROY: return "Destroy Event";
    case EVENT_ALARM: snprintf(out, kNameBufferSize, "Alarm Event for alarm %d", number); return out;
    case EVENT_STEP: snprintf(out, kNameBufferSize, " Step Event%d", number); return out;
    case EVENT_COLLISION: snprintf(out, kNameBufferSize, " Step Event%s", Object_Name(number)); return out;
    case EVENT_KEYBOARD: snprintf(out, kNameBufferSize, "Keyboard Event for %s Key", Event_KeyName(number)); return out;
    case EVENT_MOUSE: snprintf(out, kNameBufferSize, "Mouse Event for %s", Event_MouseName(number)); return out;
    case EVENT_OTHER:
        if (number >= kFirstAsyncEvent)
            snprintf(out, kNameBufferSize, "Web Event: %s", Event_AsyncName(number));
        else
            snprintf(out, kNameBufferSize, "Other Event: %s", Event_OtherName(number));
        return out;
    case EVENT_DRAW: return "Draw Event";
    case EVENT_KEYPRESS: snprintf(out, kNameBufferSize, "Key Press Event for %s Key", Event_KeyName(number)); return out;
    case EVENT_KEYRELEASE:
        snprintf(out, kNameBufferSize, "Key Release Event for %s Key", Event_KeyName(number));
        return out;
    default: return "<Unknown Event>";
    }
}
