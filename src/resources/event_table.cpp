/*
 * Builds each event's code from a game file's action list and produces readable event names.
 * CreateFromEntry takes either a precompiled code object by index or the action's QSL text.
 * CompileAction and CompileAs compile that text once under a unit name built with Event_GetName,
 * and Execute runs the code with argument_relative saved and restored around it. The naming
 * functions map event numbers through fixed tables, numbered runs and a format table per event
 * type. They write into file-static buffers, so each result is overwritten by the next call that
 * fills the same buffer.
 */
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
// Key names are short: the longest fixed name is "<Page Down>" and runs give names like "Keypad-9"
// or "F12".
constexpr size_t kKeyNameBufferSize = 64;
// The compiler's text in a compile-error message is cut here.
constexpr size_t kCompileMessageSize = 1024;
constexpr size_t kUnitNameSize = 1024;  // "Object." + an object name (< 512) + an event name + a number

constexpr char kUnknown[] = "<unknown>";

// ---- action records -------------------------------------------------------------

// The first action record of an action list; 0 when the list is empty.
bool FirstActionRecord(uint32_t actionList, uint32_t* record) {
    // Only the first record is read; a count of 0 gives record 0 and true, which CreateFromEntry
    // treats as an event without code.
    uint32_t count = 0;
    *record = 0;
    if (!Wad_ReadU32(actionList, &count)) return Wad_Fail("an event's action list lies outside the file");
    if (count == 0) return true;
    // The whole kActionRecordSize bytes must lie in the file, so the later reads at bytes 32 and
    // 60 stay inside it.
    if (!Wad_ReadU32(actionList + 4, record) || Wad_At(*record, kActionRecordSize) == nullptr)
        return Wad_Fail("an event's action record lies outside the file");
    return true;
}

// ---- names --------------------------------------------------------------------------

struct NamedNumber {
    int32_t number;
    const char* name;
};

// Linear search; the first entry with the number wins, null when there is none.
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

// Names numbered in runs: `count` numbers from `first` print `format` with
// number - first + base.
struct NumberedRun {
    int32_t first;
    int32_t count;
    const char* format;
    int32_t base;
};

// Fixed names are searched first, then these runs: key 67 gives 67 - 'A' + 'A' printed as "C-key",
// 98 gives "Keypad-2" and 112 gives "F1"; 106..111 are fixed names, not Keypad digits.
constexpr NumberedRun kKeyRuns[] = {
    {'0', 10, "%c-key", '0'}, {'A', 26, "%c-key", 'A'}, {96, 10, "Keypad-%d", 0}, {112, 12, "F%d", 1},
};
// Numbers 21..28 print buttons 1..8 of joystick 1, and 36..43 buttons 1..8 of joystick 2.
constexpr NumberedRun kMouseRuns[] = {
    {21, 8, "Joystick 1 Button %d", 1},
    {36, 8, "Joystick 2 Button %d", 1},
};
// User events start at kOtherUser0 (10): 10 gives "User Defined 0" and 25 "User Defined 15";
// 40..47 and 50..57 name views 0..7.
constexpr NumberedRun kOtherRuns[] = {
    {kOtherUser0, 16, "User Defined %d", 0},
    {40, 8, "Outside View %d", 0},
    {50, 8, "Boundary View %d", 0},
};
// Other numbers from here on are asynchronous events.
constexpr int32_t kFirstAsyncEvent = 60;

// The fixed name of a number, else its run's name formatted into `buffer`,
// else "<unknown>".
template <size_t Fixed, size_t Runs>
const char* NameOf(const NamedNumber (&fixed)[Fixed], const NumberedRun (&runs)[Runs], int32_t number, char* buffer,
                   size_t size) {
    const char* name = FindName(fixed, Fixed, number);
    if (name != nullptr) return name;
    for (const NumberedRun& run : runs) {
        // A run covers first up to first + count - 1.
        if (number < run.first || number >= run.first + run.count) continue;
        snprintf(buffer, size, run.format, number - run.first + run.base);
        return buffer;
    }
    // Nothing matched: the shared literal is returned and the buffer is left untouched.
    return kUnknown;
}

// Each name function has its own buffer, so a key name and a mouse name can be held together, but
// two key names cannot.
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
    // An empty action list is a valid event with neither text nor code, so IsDefined is false.
    if (record == 0) return true;
    if (Wad_HasPrecompiledCode()) {
        int32_t index = -1;
        Wad_ReadI32(record + kActionCodeIndexByte, &index);
        // The empty text keeps IsDefined true for precompiled code, which has no source in the
        // game file.
        m_text = "";
        m_code = Code_FromIndex(index, false);
        return true;
    }
    uint32_t textOffset = 0;
    Wad_ReadU32(record + kActionCodeTextByte, &textOffset);
    // A zero text offset means the action has no code; the event stays undefined.
    if (textOffset == 0) return true;
    m_text = Wad_String(textOffset);
    if (m_text == nullptr) return Wad_Fail("an action's code text lies outside the file");
    // The event owns this CCode and deletes it in the destructor; compiling waits for
    // CompileAction or CompileAs.
    m_code = new CCode(m_text, false);
    return true;
}

bool CEvent::CompileAction(const char* objectName, int32_t type, int32_t number) {
    // Precompiled, absent or already compiled code returns true at once, so once compiling has
    // succeeded, later calls do nothing.
    if (Wad_HasPrecompiledCode() || m_code == nullptr || m_code->IsCompiled()) return true;
    char name[kUnitNameSize];
    // E.g. object "wall", type 2, number 3 and action 0 give "Object.wall.Alarm 3.0"; the action
    // number comes from g_eventContext.
    snprintf(name, sizeof name, "Object.%s.%s.%d", objectName != nullptr ? objectName : "",
             Event_GetName(type, number), g_eventContext.action);
    return CompileAs(name);
}

bool CEvent::CompileAs(const char* unitName) {
    if (Wad_HasPrecompiledCode() || m_code == nullptr || m_code->IsCompiled()) return true;
    if (m_code->Compile(unitName)) return true;
    char message[kCompileMessageSize];
    // The compiler's text is cut so that it fits kCompileMessageSize together with the heading
    // line.
    snprintf(message, sizeof message, "COMPILATION ERROR in code action\n%s", Code_Error_LastText());
    Error_Show_Action(message, true);
    return false;
}

bool CEvent::Execute(CInstance* self, CInstance* other) {
    bool relative = ArgumentRelative_Get();
    // Clearing argument_relative for the run and restoring it afterwards, whether or not the code
    // fails, keeps the caller's setting out of the event and the event's out of the caller.
    ArgumentRelative_Set(0);
    ScriptValue result = ScriptValue_Zero();
    bool ok = Code_Execute_Report(self, other, m_code, &result);
    // Only success is reported, so the result value is released here.
    ScriptValue_Free(&result);
    ArgumentRelative_Set(relative ? 1 : 0);
    return ok;
}

// ---- names ----------------------------------------------------------------------------------

const char* Event_StepName(int32_t kind) {
    // The normal step (0) gives an empty prefix, so its short name is plain "Step".
    if (kind == kStepBegin) return "Begin";
    if (kind == kStepEnd) return "End";
    return "";
}

const char* Event_KeyName(int32_t key) { return NameOf(kKeyNames, kKeyRuns, key, g_keyName, sizeof g_keyName); }

const char* Event_MouseName(int32_t number) {
    return NameOf(kMouseNames, kMouseRuns, number, g_mouseName, sizeof g_mouseName);
}

const char* Event_OtherName(int32_t number) {
    return NameOf(kOtherNames, kOtherRuns, number, g_otherName, sizeof g_otherName);
}

const char* Event_AsyncName(int32_t number) {
    // Only 60 and 61 have names; any other number is "<unknown>".
    if (number == 60) return "Image Loaded";
    if (number == 61) return "Sound Loaded";
    return kUnknown;
}

namespace {

char g_numberText[kKeyNameBufferSize];
char g_otherFull[kNameBufferSize];

const char* NumberText(int32_t number) {
    snprintf(g_numberText, sizeof g_numberText, "%d", number);
    return g_numberText;
}

const char* OtherOrAsyncName(int32_t number) {
    // Numbers from kFirstAsyncEvent (60) on are asynchronous events, lower ones ordinary Other
    // events.
    return number >= kFirstAsyncEvent ? Event_AsyncName(number) : Event_OtherName(number);
}

const char* OtherFullName(int32_t number) {
    // E.g. 4 gives "Other Event: Room Start" and 60 gives "Web Event: Image Loaded".
    snprintf(g_otherFull, sizeof g_otherFull, number >= kFirstAsyncEvent ? "Web Event: %s" : "Other Event: %s",
             OtherOrAsyncName(number));
    return g_otherFull;
}

// How one event type is named: a format with at most one "%s", filled by
// the part function from the event number (none: the format is the name).
struct NameForm {
    const char* format;
    const char* (*part)(int32_t number);
};
struct EventNaming {
    NameForm shortName;  // in code unit names
    NameForm fullName;   // in error messages
};

// Indexed by EventType; with kEventTypeCount - 1 rows, EVENT_TRIGGER (11) has no row, and
// NamedType turns it away as "<Unknown Event>".
constexpr EventNaming kNaming[kEventTypeCount - 1] = {
    {{"Create", nullptr}, {"Create Event", nullptr}},
    {{"Destroy", nullptr}, {"Destroy Event", nullptr}},
    {{"Alarm %s", NumberText}, {"Alarm Event for alarm %s", NumberText}},
    {{"%sStep", Event_StepName}, {" Step Event%s", NumberText}},
    {{"%s", Object_Name}, {" Step Event%s", Object_Name}},
    {{"%s", Event_KeyName}, {"Keyboard Event for %s Key", Event_KeyName}},
    {{"%s", Event_MouseName}, {"Mouse Event for %s", Event_MouseName}},
    {{"%s", OtherOrAsyncName}, {"%s", OtherFullName}},
    {{"Draw", nullptr}, {"Draw Event", nullptr}},
    {{"press %s", Event_KeyName}, {"Key Press Event for %s Key", Event_KeyName}},
    {{"release %s", Event_KeyName}, {"Key Release Event for %s Key", Event_KeyName}},
};

const char* FormatName(const NameForm& form, int32_t number, char* out) {
    // With no part the format itself is the name and out is left untouched; otherwise part's text
    // fills the format's "%s" in out.
    if (form.part == nullptr) return form.format;
    snprintf(out, kNameBufferSize, form.format, form.part(number));
    return out;
}

bool NamedType(int32_t type) { return type >= 0 && type < kEventTypeCount - 1; }

}  // namespace

// E.g. type 2, number 3 gives "Alarm 3"; type 5, number 65 gives "A-key"; type 3, number 1 gives
// "BeginStep".
const char* Event_GetName(int32_t type, int32_t number) {
    if (!NamedType(type)) return "<Unknown Event>";
    return FormatName(kNaming[type].shortName, number, g_shortName);
}

const char* Event_GetFullName(int32_t type, int32_t number) {
    if (!NamedType(type)) return "<Unknown Event>";
    // E.g. type 9, number 13 gives "Key Press Event for <Enter> Key".
    return FormatName(kNaming[type].fullName, number, g_fullName);
}
