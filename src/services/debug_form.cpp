/*
 * Holds the debug window's model without any windowing: the watch list, the nine child-window
 * records, their layout in the ini file, and a capped message log. Each step, every watch is
 * compiled and run against an instance while all error reporting is muted, and its value is turned
 * into text. Window commands only OR bits into a global request mask. The main loop takes and
 * clears that mask in one call, so several commands given in one frame are served together.
 */
#include "services/debug_form.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/ini.h"
#include "foundation/int_math.h"
#include "script/code.h"
#include "script/code_error.h"
#include "script/error_report.h"
#include "script/vm_error.h"
#include "script/variable_list.h"

namespace {

// Tolerance for deciding that a real, scaled by 1, 100, 10^4, 10^6 or 10^8, is a whole number.
constexpr double kExactness = 1e-12;
// Section names of the three fixed child windows; the constructor names the locals windows.
const char* const kChildNames[kDebugFirstLocals] = {"GlobalsWindow", "InstancesWindow", "MessagesWindow"};
const char* const kRectKeys[4] = {"left", "top", "right", "bottom"};

// DebugRequest bits, set by Debug_Request and emptied by Debug_TakeRequests.
uint32_t g_requests = 0;

// v x scale rounded (halves to even) into a 32-bit integer.
int32_t Scaled(double value, double scale) { return int_math::RoundToInt32(value * scale); }

std::string Format(const char* format, double value) {
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Saves the error reporter's settings and mutes it; puts them back when it goes.
class MutedErrors {
public:
    // Each setting is read in the initialiser list before the body changes it, so the destructor
    // can put back what was there before the watch ran.
    MutedErrors()
        : m_display(Error_DisplayErrors()), m_abort(Error_AbortOnAllErrors()), m_occurred(Error_Occurred()),
          m_unsetIsError(Variable_UnsetIsError()), m_vmSilent(VM_SilentErrors()) {
        // A failing watch ends its own run only, never the game.
        VM_SetSilentErrors(true);
        Error_SetOptions(false, false);
        Error_SetSilent(true);
        Error_SetOccurred(false);
        // An undefined variable is no value to show.
        Variable_SetUnsetIsError(true);
    }
    ~MutedErrors() {
        Error_SetOptions(m_display, m_abort);
        Error_SetSilent(false);
        Error_SetOccurred(m_occurred);
        Variable_SetUnsetIsError(m_unsetIsError);
        VM_SetSilentErrors(m_vmSilent);
    }
    MutedErrors(const MutedErrors&) = delete;
    MutedErrors& operator=(const MutedErrors&) = delete;

private:
    bool m_display, m_abort, m_occurred, m_unsetIsError, m_vmSilent;
};

bool IsTrue(const char* text) { return text != nullptr && std::strcmp(text, "true") == 0; }

void WriteInt(IniFile* ini, const char* section, const char* key, int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    ini->WriteKey(section, key, text);
}

}  // namespace

// Example: for 2.5, rounding with halves to even gives 2, which is 0.5 away, so it is not a whole
// number; 2.5 x 100 = 250 is whole, so it shows as "2.50". For 1/3 no scale gives a whole number,
// so it falls through to 10 decimals.
std::string Debug_ValueText(const ScriptValue& value) {
    if (value.kind == VALUE_STRING) return ScriptValue_Text(&value);
    double v = value.real;
    if (std::fabs(v - Scaled(v, 1)) < kExactness) return Format("%.0f", static_cast<double>(Scaled(v, 1)));
    static const struct {
        double scale;
        const char* format;
    } kSteps[] = {{100.0, "%.2f"}, {10000.0, "%.4f"}, {1000000.0, "%.6f"}, {100000000.0, "%.8f"}};
    for (const auto& step : kSteps) {
        if (std::fabs(v * step.scale - Scaled(v, step.scale)) < kExactness) return Format(step.format, v);
    }
    // The width of 10 is at most a minimum; any value printed with 10 decimals is already longer
    // than that.
    return Format("%10.10f", v);
}

std::string Debug_EvaluateWatch(const std::string& expression, CInstance* self) {
    MutedErrors muted;
    CCode code(expression.c_str(), true);
    // A failed compile leaves the code-error state set; clearing it keeps the error from being
    // seen by the next watch or by the game.
    if (!code.Compile("watch")) {
        Code_Error_Clear();
        return kUnableToEvaluate;
    }
    ScriptValue value = ScriptValue_Zero();
    // self is both self and other. The value is shown only when the run returned true and no error
    // was recorded; MutedErrors cleared the flag first, so an earlier error does not count against
    // this watch.
    bool ran = Code_Execute(self, self, &code, &value);
    std::string text = ran && !Error_Occurred() ? Debug_ValueText(value) : kUnableToEvaluate;
    // Freed after its text has been made, whatever the outcome of the run.
    ScriptValue_Free(&value);
    Code_Error_Clear();
    return text;
}

DebugForm::DebugForm() {
    for (int i = 0; i < kDebugChildWindows; ++i) {
        if (i < kDebugFirstLocals) {
            m_children[i].name = kChildNames[i];
        } else {
            // i runs from 3 to 8 here, so the names are LocalsWindow3 to LocalsWindow8.
            m_children[i].name = "LocalsWindow" + std::to_string(i);
        }
    }
}

bool DebugForm::AddWatch(const std::string& expression) {
    if (m_watches.size() >= static_cast<size_t>(kDebugMaxWatches)) return false;
    m_watches.push_back({expression, ""});
    return true;
}

bool DebugForm::ChangeWatch(size_t index, const std::string& expression) {
    if (index >= m_watches.size()) return false;
    // The old value text is cleared; the next evaluation fills it again.
    m_watches[index] = {expression, ""};
    return true;
}

bool DebugForm::DeleteWatch(size_t index) {
    if (index >= m_watches.size()) return false;
    m_watches.erase(m_watches.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void DebugForm::ClearWatches() { m_watches.clear(); }

void DebugForm::EvaluateWatches(CInstance* self) {
    for (DebugWatch& watch : m_watches) watch.value = Debug_EvaluateWatch(watch.expression, self);
}

// Example: with windows 3 and 4 visible for ids 7 and 9, id 9 gets 4. A new id gets the first
// hidden window from 3 on. When 3 to 8 all show other ids, 8 is reused and the caller replaces its
// instance.
int DebugForm::LocalsWindowFor(int32_t instanceId) {
    if (instanceId == 0) return -1;
    for (int i = kDebugFirstLocals; i < kDebugChildWindows; ++i) {
        if (m_children[i].visible && m_children[i].instanceId == instanceId) return i;
    }
    for (int i = kDebugFirstLocals; i < kDebugChildWindows; ++i) {
        if (!m_children[i].visible) return i;
    }
    return kDebugChildWindows - 1;
}

void DebugForm::LoadLayout(const IniFile& ini) {
    const char* fps = ini.ReadString(kDebugFormSection, "FPSVisible", nullptr);
    // Only the exact text "false" turns the FPS display off; any other value keeps the default on.
    if (fps != nullptr && std::strcmp(fps, "false") == 0) m_fpsVisible = false;
    for (DebugChildWindow& child : m_children) {
        const char* section = child.name.c_str();
        // Visible only for the exact text "true", so a missing or different value hides the
        // window.
        child.visible = IsTrue(ini.ReadString(section, "Visible", nullptr));
        const char* values[4];
        bool all = true;
        // All four keys must exist before any is parsed. Each parsed value must then lie within
        // plus or minus kDebugMaxCoordinate, and the loop stops at the first one that does not,
        // leaving hasRect and rect as they were.
        for (int k = 0; k < 4; ++k) {
            values[k] = ini.ReadString(section, kRectKeys[k], nullptr);
            all = all && values[k] != nullptr;
        }
        int32_t rect[4] = {};
        for (int k = 0; k < 4 && all; ++k) {
            rect[k] = ini.ReadInt(section, kRectKeys[k], 0);
            all = rect[k] >= -kDebugMaxCoordinate && rect[k] <= kDebugMaxCoordinate;
        }
        if (all) {
            child.hasRect = true;
            for (int k = 0; k < 4; ++k) child.rect[k] = rect[k];
        }
        child.instanceId = ini.ReadInt(section, "InstanceID", 0);
    }
    // The count is capped at kDebugMaxWatches, and a zero or negative count reads no watches. A
    // missing WatchN key is skipped, but later keys up to the count are still read.
    const int32_t count = std::min(ini.ReadInt(kDebugFormSection, "NumWatches", 0), kDebugMaxWatches);
    for (int32_t i = 0; i < count; ++i) {
        std::string key = "Watch" + std::to_string(i);
        const char* expression = ini.ReadString(kDebugFormSection, key.c_str(), nullptr);
        if (expression != nullptr) AddWatch(expression);
    }
}

void DebugForm::SaveLayout(IniFile* ini) const {
    ini->WriteKey(kDebugFormSection, "FPSVisible", m_fpsVisible ? "true" : "false");
    int32_t written = 0;
    for (const DebugWatch& watch : m_watches) {
        // Keys are numbered by position from 0, so the list is written without gaps and loads back
        // in the same order.
        std::string key = "Watch" + std::to_string(written++);
        ini->WriteKey(kDebugFormSection, key.c_str(), watch.expression.c_str());
    }
    WriteInt(ini, kDebugFormSection, "NumWatches", written);
    // Watches deleted since the last save leave no stale keys behind.
    for (int32_t i = written;; ++i) {
        std::string key = "Watch" + std::to_string(i);
        if (!ini->DeleteKey(kDebugFormSection, key.c_str())) break;
    }
    for (const DebugChildWindow& child : m_children) {
        const char* section = child.name.c_str();
        // A hidden window writes only its Visible key; any rectangle and instance keys it had keep
        // their earlier values in the file.
        if (!child.visible) {
            ini->WriteKey(section, "Visible", "false");
            continue;
        }
        ini->WriteKey(section, "Visible", "true");
        if (child.hasRect) {
            for (int k = 0; k < 4; ++k) WriteInt(ini, section, kRectKeys[k], child.rect[k]);
        }
        WriteInt(ini, section, "InstanceID", child.instanceId);
    }
}

void DebugForm::AddMessage(const char* line) {
    std::string text = line != nullptr ? line : "";
    // The cut backs up over UTF-8 continuation bytes (10xxxxxx) so that no character is split.
    // Example: if byte 4096, the first one dropped, continues a character that starts at byte
    // 4095, the text keeps 4095 bytes.
    if (text.size() > kDebugMaxMessageBytes) {
        size_t cut = kDebugMaxMessageBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // At the cap the oldest line is dropped before the new one is added, so the log holds at most
    // kDebugMaxMessages lines.
    if (m_messages.size() >= kDebugMaxMessages) m_messages.pop_front();
    m_messages.push_back(std::move(text));
}

// OR-ing keeps the requests that have not been taken yet.
void Debug_Request(uint32_t request) { g_requests |= request; }

uint32_t Debug_TakeRequests() {
    uint32_t requests = g_requests;
    g_requests = 0;
    return requests;
}
