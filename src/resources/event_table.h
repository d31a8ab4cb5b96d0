#pragma once
// CEvent: one piece of QSL that an object (or a timeline moment) runs for an
// instance when something happens, and the names of events used in code
// unit names and error messages.
//
// In the game file an event entry is the sub-event number followed in place
// by its action list {u32 count, offsets of action records}; the event is
// handed that action list, whose word at byte 4 is the offset of the first
// (and only) action record.  An action record is 16 words: byte 32 holds the
// code index of precompiled code, byte 60 the offset of the code text.
#include <cstdint>

class CCode;
class CInstance;

// Event types (the twelve slots an object carries) and the marker of a
// timeline moment.
enum EventType : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,
    EVENT_STEP = 3,
    EVENT_COLLISION = 4,
    EVENT_KEYBOARD = 5,
    EVENT_MOUSE = 6,
    EVENT_OTHER = 7,
    EVENT_DRAW = 8,
    EVENT_KEYPRESS = 9,
    EVENT_KEYRELEASE = 10,
    EVENT_TRIGGER = 11,  // raised before each step moment whose trigger condition holds
};
constexpr int32_t kEventTypeCount = 12;
// Step event numbers.
constexpr int32_t kStepNormal = 0;
constexpr int32_t kStepBegin = 1;
constexpr int32_t kStepEnd = 2;
// Other event numbers that the game flow raises.
constexpr int32_t kOtherGameStart = 2;
constexpr int32_t kOtherGameEnd = 3;
constexpr int32_t kOtherRoomStart = 4;
constexpr int32_t kOtherRoomEnd = 5;
constexpr int32_t kOtherUser0 = 10;

// Bytes of an action record that the event reads.
constexpr uint32_t kActionCodeIndexByte = 32;
constexpr uint32_t kActionCodeTextByte = 60;
constexpr uint32_t kActionRecordSize = 64;

class CEvent {
public:
    CEvent() = default;
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Builds the event from its action list (a file offset).  False for a
    // damaged file (Wad_Fail has the reason).
    bool CreateFromEntry(uint32_t actionList);
    // Compiles the code as "Object.<object name>.<short event name>.<action>";
    // nothing to do for precompiled code.  A failure is shown as a fatal
    // error ("COMPILATION ERROR in code action\n...") and gives false.
    bool CompileAction(const char* objectName, int32_t type, int32_t number);
    // The same under a unit name of the caller's (timeline moments).
    bool CompileAs(const char* unitName);
    // Runs the code with argument_relative cleared for its duration; false
    // when it failed (the error has been shown).
    bool Execute(CInstance* self, CInstance* other);

    // Defined: the event has a text (the empty text for precompiled code).
    bool IsDefined() const { return m_text != nullptr; }
    const char* Text() const { return m_text; }
    CCode* Code() const { return m_code; }

private:
    CCode* m_code = nullptr;         // owned
    const char* m_text = nullptr;    // in the game file's block; "" for precompiled code
};

// ---- names ------------------------------------------------------------------
// Each returns a text valid until the next call of the same function.

const char* Event_StepName(int32_t kind);
const char* Event_KeyName(int32_t key);
const char* Event_MouseName(int32_t number);
const char* Event_OtherName(int32_t number);
const char* Event_AsyncName(int32_t number);
// Short names for code unit names ("Create", "Alarm 3", "BeginStep", ...).
const char* Event_GetName(int32_t type, int32_t number);
// Full names for error messages ("Create Event", "Keyboard Event for A-key Key", ...).
const char* Event_GetFullName(int32_t type, int32_t number);
