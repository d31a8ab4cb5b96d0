#pragma once
// The debug window's model, apart from any window: the watch list and its
// evaluation, the child-window records, the layout kept in "Debug.ini", and
// the requests that the window's commands leave for the main loop.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "script/script_value.h"

class CInstance;
class IniFile;

constexpr const char* kDebugIniFile = "Debug.ini";
constexpr const char* kDebugFormSection = "DebugForm";
constexpr const char* kUnableToEvaluate = "Unable to evaluate";
constexpr int kDebugChildWindows = 9;
constexpr int kDebugFirstLocals = 3;  // records 3 to 8 are locals windows

// The text a value shows in the watch and variable lists: a string as it
// is; a real as a whole number, or with 2, 4, 6 or 8 decimals when that
// holds it exactly, else with 10.
std::string Debug_ValueText(const ScriptValue& value);
// Compiles and runs one watch expression with `self` as self and other.
// Errors are muted: the game shows and records none of them.  The value's
// text, or kUnableToEvaluate.
std::string Debug_EvaluateWatch(const std::string& expression, CInstance* self);

struct DebugWatch {
    std::string expression;
    std::string value;
};

// "Debug.ini" is the player's file, so what it says is bounded.  Watches
// beyond this many are not read, nor added: each one is compiled and run
// every step.
constexpr int32_t kDebugMaxWatches = 1000;
// No desktop places a window beyond this in either direction (X11 keeps
// positions and sizes in 16 bits); a rectangle with a corner further out is
// not taken, and the window goes where it goes without one.
constexpr int32_t kDebugMaxCoordinate = 32767;

// One child window: globals (0), instances (1), messages (2), locals (3-8).
struct DebugChildWindow {
    std::string name;  // its section in "Debug.ini"
    bool visible = false;
    bool hasRect = false;
    int32_t rect[4] = {0, 0, 0, 0};  // left, top, right, bottom
    int32_t instanceId = 0;          // locals windows: the instance shown (0 none)
};

// What the window asks the main loop to do (read and cleared by it).
enum DebugRequest : uint32_t {
    kDebugRequestRun = 1,
    kDebugRequestPause = 2,
    kDebugRequestStep = 4,
    kDebugRequestRestart = 8,
    kDebugRequestStop = 16,
};

class DebugForm {
public:
    DebugForm();

    // ---- watches ----
    // False, and nothing added, once the list holds kDebugMaxWatches.
    bool AddWatch(const std::string& expression);
    // False for an index the list does not hold.
    bool ChangeWatch(size_t index, const std::string& expression);
    bool DeleteWatch(size_t index);
    void ClearWatches();
    const std::vector<DebugWatch>& Watches() const { return m_watches; }
    void EvaluateWatches(CInstance* self);

    // ---- child windows ----
    DebugChildWindow& Child(int index) { return m_children[index]; }
    const DebugChildWindow& Child(int index) const { return m_children[index]; }
    // The locals window for an instance: the one that shows it, else a free
    // one (not visible), else the last; -1 for an id of 0.
    int LocalsWindowFor(int32_t instanceId);

    // ---- layout ----
    bool FpsVisible() const { return m_fpsVisible; }
    void SetFpsVisible(bool visible) { m_fpsVisible = visible; }
    // Reads "Debug.ini"'s keys; missing keys keep their defaults, and what
    // passes the bounds above is left out.
    void LoadLayout(const IniFile& ini);
    void SaveLayout(IniFile* ini) const;

    // ---- messages ----
    void AddMessage(const char* line);
    const std::deque<std::string>& Messages() const { return m_messages; }

private:
    std::vector<DebugWatch> m_watches;
    DebugChildWindow m_children[kDebugChildWindows];
    bool m_fpsVisible = true;
    std::deque<std::string> m_messages;
};

// The messages list keeps at most this many lines (the oldest go first).
constexpr size_t kDebugMaxMessages = 10000;
// A message line is cut to this many bytes.
constexpr size_t kDebugMaxMessageBytes = 4096;

// Whether the debug form exists and is shown (the window's side keeps it).
bool Debug_FormVisible();

// Requests of the window's commands; Debug_TakeRequests answers and clears them.
void Debug_Request(uint32_t request);
uint32_t Debug_TakeRequests();
