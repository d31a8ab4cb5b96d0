// The debug window of debug mode ("-debug"): a second window, "Quillmark
// Debugger", drawn with Dear ImGui and served by the program's one message
// pump.  It shows the room speed, the frame rate, drawing statistics, the
// instance count and the instance under the mouse; evaluates watches every
// step; lists the globals, the room's instances, chosen instances' variables
// and the console messages; and runs, pauses, steps, restarts and stops the
// game.  Its commands only leave requests: the main loop serves them after
// its frame, so the window never re-enters the loop.  Its layout and watches
// are kept in "Debug.ini".
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/console.h"
#include "foundation/ini.h"
#include "graphics/profiler.h"
#include "platform/debug_window.h"
#include "platform/keys.h"
#include "platform/message_pump.h"
#include "resources/object.h"
#include "resources/sprite_table.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "script/vm_debug.h"
#include "services/debug_break.h"
#include "services/debug_form.h"
#include "services/platform_services.h"
#include "world/command_line.h"
#include "world/input_state.h"
#include "world/instance.h"
#include "world/instance_collision.h"
#include "world/instance_table.h"
#include "world/main_loop.h"
#include "world/room.h"
#include "world/viewports.h"

namespace {

constexpr const char* kTitle = "Quillmark Debugger";
constexpr int kFormWidth = 780;
constexpr int kFormHeight = 690;
// A scratch instance's object: none.
constexpr int32_t kNoObject = -100;
// The most selected message lines that one copy puts on the clipboard.
constexpr int kCopyLimit = 512;
// Size of the prompt's text buffer, terminating 0 included; OpenPrompt cuts longer text to fit.
constexpr size_t kPromptSize = 1024;
// Offsets for each further child window placed without a stored rectangle, and the default size
// such a window gets (see PlaceChild).
constexpr float kCascadeX = 8.0f, kCascadeY = 32.0f;
constexpr float kChildWidth = 420.0f, kChildHeight = 260.0f;

struct VariableRow {
    std::string name;
    std::string value;
};

// An InputQuery of our own: a caption, a prompt and a text, OK or Cancel.
struct Prompt {
    enum Kind { kNone, kAddWatch, kChangeWatch, kLocals } kind = kNone;
    bool open = false;
    std::string caption, label;
    char text[kPromptSize] = {};
};

// What the window keeps between frames. form and ini exist from Debug_CreateForm to ReleaseForm.
// scratch, an instance of no object, is made by the first LoadLayout and serves as self for
// watches and for global getters when no instance is at hand.
struct DebugState {
    std::unique_ptr<DebugForm> form;
    std::unique_ptr<IniFile> ini;
    CInstance* scratch = nullptr;
    bool loaded = false;
    bool visible = false;
    // Re-entry guard, set while Debug_Update or a break wait runs. A break point reached while it
    // is set answers at once, and Debug_Update does nothing during a break wait.
    bool updating = false;
    int selectedWatch = -1;
    int selectedInstance = -1;
    // One flag per message line, index for index with the log; DrawMessages resizes it to the
    // log's length each frame.
    std::vector<bool> selectedMessages;
    // Set when a child window becomes visible; PlaceChild positions it on its next draw and clears
    // the flag.
    bool placeChild[kDebugChildWindows] = {};
    // Set by each new console line, so the messages list scrolls to its end on its next draw.
    bool scrollMessages = false;
    Prompt prompt;
    // Status
    int32_t roomSpeed = 0, fps = 0, swaps = 0, batches = 0, instances = 0, mouseId = 0;
    bool mouseOver = false;
    std::string breakAt;  // where the VM waits, "" while it runs
};

DebugState g_debug;

bool FormExists() { return g_debug.form != nullptr; }

// Lines that arrive while no form exists are dropped.
void ConsoleSink(const char* text) {
    if (FormExists()) {
        g_debug.form->AddMessage(text);
        g_debug.scrollMessages = true;
    }
}

// Null for an unknown id and for an instance marked for deletion, so no list shows an instance the
// room is about to remove.
CInstance* LiveInstance(int32_t id) {
    CInstance* instance = InstanceTable_Find(id);
    return instance != nullptr && !instance->markedForDeletion ? instance : nullptr;
}

// ---- Filling the lists -------------------------------------------------------

std::string ValueOf(const ScriptValue& value) { return Debug_ValueText(value); }

// Rows come in the list's own iteration order, each named by looking up its node's id.
void AddUserVariables(const CVariableList* list, std::vector<VariableRow>* rows) {
    if (list == nullptr) return;
    list->ForEachNode([rows](const VariableNode* node) {
        rows->push_back({VariableList_NameOf(node->id), ValueOf(node->value)});
    });
}

// perInstance chooses which built-ins are taken, so the same table serves both globals and locals.
// Entries without a getter are skipped, a getter that returns false adds no row, and the value is
// freed either way.
void AddBuiltIns(CInstance* instance, bool perInstance, std::vector<VariableRow>* rows) {
    for (int32_t id = 0; id < Variable_BuiltIn_Count(); ++id) {
        const BuiltInVariable* entry = Variable_BuiltIn_Entry(id);
        if (entry == nullptr || entry->getter == nullptr || (entry->perInstance != 0) != perInstance) continue;
        if (Variable_BuiltIn_ArgumentSlot(id) >= 0) continue;  // the argument slots belong to running code
        ScriptValue value = ScriptValue_Zero();
        if (entry->getter(instance, 0, &value)) rows->push_back({entry->name, ValueOf(value)});
        ScriptValue_Free(&value);
    }
}

std::vector<VariableRow> Globals() {
    std::vector<VariableRow> rows;
    // Global built-ins are read through the scratch instance, because every getter takes an
    // instance.
    AddBuiltIns(g_debug.scratch, false, &rows);
    AddUserVariables(Variable_Globals(), &rows);
    return rows;
}

std::vector<VariableRow> Locals(CInstance* instance) {
    std::vector<VariableRow> rows;
    AddBuiltIns(instance, true, &rows);
    AddUserVariables(instance->Variables(), &rows);
    return rows;
}

// "Unknown" for an instance without an object, and for an object whose name is null or empty.
const char* ObjectNameOf(const CInstance* instance) {
    const char* name = instance->GetObject() != nullptr ? Object_Name(instance->GetObjectIndex()) : nullptr;
    return name != nullptr && *name != 0 ? name : "Unknown";
}

// ---- Status ---------------------------------------------------------------------

void UpdateStatus() {
    g_debug.roomSpeed = g_RunRoom != nullptr ? g_RunRoom->speed : 0;
    g_debug.fps = g_Fps;
    Profile_LastFrameCounts(&g_debug.swaps, &g_debug.batches);
    // 0 counts and speed while no room runs.
    g_debug.instances = g_RunRoom != nullptr ? g_RunRoom->Active().count : 0;
    g_debug.mouseOver = false;
    if (g_RunRoom == nullptr) return;
    // The mouse position in view 0, tested against each active instance below.
    float mx = static_cast<float>(GR_Views_Mouse_Get_X(0)), my = static_cast<float>(GR_Views_Mouse_Get_Y(0));
    // Only the first active instance under the mouse, in list order, is shown and can be opened;
    // the loop ends after it.
    for (CInstance* instance = g_RunRoom->Active().head; instance != nullptr; instance = instance->next) {
        if (instance->markedForDeletion || !InstanceCollision_Point(instance, mx, my, true)) continue;
        g_debug.mouseOver = true;
        g_debug.mouseId = instance->GetId();
        // Ctrl+click on an instance of the game window opens its variables.
        if (IO_MouseButton(0) > 0 && IO_KeyHeld(VK_CONTROL)) {
            int window = g_debug.form->LocalsWindowFor(g_debug.mouseId);
            // LocalsWindowFor answers -1 only for id 0, which opens nothing.
            if (window >= 0) {
                DebugChildWindow& child = g_debug.form->Child(window);
                // A hidden window is marked for placement before it becomes visible, so it gets
                // its stored or cascaded position.
                if (!child.visible) g_debug.placeChild[window] = true;
                child.instanceId = g_debug.mouseId;
                child.visible = true;
            }
        }
        break;
    }
}

// ---- Layout ------------------------------------------------------------------------

void LoadLayout() {
    // loaded is set first, so the layout is read once per form, even when the ini file is missing.
    g_debug.loaded = true;
    g_debug.visible = true;
    // Made once per form; ReleaseForm deletes it.
    if (g_debug.scratch == nullptr) g_debug.scratch = new CInstance(0.0f, 0.0f, 0, kNoObject, false);
    if (g_debug.ini == nullptr) return;
    g_debug.form->LoadLayout(*g_debug.ini);
    // Windows saved as visible are placed on their first draw, at their stored rectangles.
    for (int i = 0; i < kDebugChildWindows; ++i) g_debug.placeChild[i] = g_debug.form->Child(i).visible;
    uint32_t flags = Overlay_Flags();
    // The overlay's FPS flag follows the layout; SaveLayout copies the flag back before writing,
    // so a change made with the checkbox is kept.
    Overlay_SetFlags(g_debug.form->FpsVisible() ? flags | kOverlayFps : flags & ~kOverlayFps);
}

void SaveLayout() {
    if (!FormExists() || g_debug.ini == nullptr) return;
    g_debug.form->SetFpsVisible((Overlay_Flags() & kOverlayFps) != 0);
    g_debug.form->SaveLayout(g_debug.ini.get());
    g_debug.ini->Save();
}

// ---- Drawing ------------------------------------------------------------------------

void OpenPrompt(Prompt::Kind kind, const char* caption, const char* label, const std::string& text) {
    // snprintf with "%s" copies the text and cuts it to kPromptSize - 1 bytes.
    Prompt& p = g_debug.prompt;
    p.kind = kind;
    p.open = true;
    p.caption = caption;
    p.label = label;
    std::snprintf(p.text, sizeof p.text, "%s", text.c_str());
}

void ShowLocalsOf(const char* text) {
    // A number other than 0 is an instance id; other text (not beginning
    // with '0') is an object name, whose first instance is taken.
    char* end = nullptr;
    // Example: "123" parses whole and is not 0, so it is an id; "12ab" stops early and is looked
    // up as an object name; "0" and "0abc" begin with '0' and find nothing.
    long number = std::strtol(text, &end, 10);
    CInstance* found = nullptr;
    if (end != text && *end == 0 && number != 0) {
        found = LiveInstance(static_cast<int32_t>(number));
    } else if (text[0] != '0' && text[0] != 0 && g_RunRoom != nullptr) {
        // A negative answer from Object_Find_By_Name ends the loop before the first instance is
        // tested.
        int32_t object = Object_Find_By_Name(text);
        for (CInstance* i = g_RunRoom->Active().head; i != nullptr && object >= 0; i = i->next) {
            if (!i->markedForDeletion && i->GetObjectIndex() == object) {
                found = i;
                break;
            }
        }
    }
    if (found == nullptr) return;
    int window = g_debug.form->LocalsWindowFor(found->GetId());
    DebugChildWindow& child = g_debug.form->Child(window);
    if (!child.visible) g_debug.placeChild[window] = true;
    child.instanceId = found->GetId();
    child.visible = true;
}

// Watches are evaluated at once against the scratch instance, so an added or changed watch shows a
// value without waiting for the next step.
void AnswerPrompt() {
    Prompt& p = g_debug.prompt;
    switch (p.kind) {
        case Prompt::kAddWatch: g_debug.form->AddWatch(p.text); break;
        case Prompt::kChangeWatch:
            if (g_debug.selectedWatch >= 0) g_debug.form->ChangeWatch(static_cast<size_t>(g_debug.selectedWatch), p.text);
            break;
        case Prompt::kLocals: ShowLocalsOf(p.text); break;
        case Prompt::kNone: break;
    }
    g_debug.form->EvaluateWatches(g_debug.scratch);
}

void DrawPrompt() {
    Prompt& p = g_debug.prompt;
    if (p.open) {
        // OpenPopup is called once per request. The popup then stays open across frames under its
        // ###prompt id, whatever the caption.
        ImGui::OpenPopup("###prompt");
        p.open = false;
    }
    std::string title = p.caption + "###prompt";
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted(p.label.c_str());
    // Focus goes to the text field only on the frame the popup appears, so typing can start at
    // once.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    bool ok = ImGui::InputText("##text", p.text, sizeof p.text, ImGuiInputTextFlags_EnterReturnsTrue);
    // Enter in the field (EnterReturnsTrue) counts as OK. Button is called before ok is tested, so
    // the button is drawn every frame.
    ok = ImGui::Button("OK") || ok;
    ImGui::SameLine();
    // Escape cancels like the button; here too the button is called first so that it is always
    // drawn.
    bool cancel = ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
    if (ok) AnswerPrompt();
    if (ok || cancel) {
        p.kind = Prompt::kNone;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void DeleteSelectedWatch() {
    if (g_debug.selectedWatch < 0) return;
    g_debug.form->DeleteWatch(static_cast<size_t>(g_debug.selectedWatch));
    // The selection is cleared because the watches after the deleted one move down by one index.
    g_debug.selectedWatch = -1;
}

// Command numbers are the indices of kCommandNames, shared by the menu, the button row and the
// double click in the watch list. Commands 0 to 4 only leave a request for the main loop.
void RunCommand(int command) {
    DebugForm& form = *g_debug.form;
    switch (command) {
        case 0: Debug_Request(kDebugRequestRun); break;
        case 1: Debug_Request(kDebugRequestPause); break;
        case 2: Debug_Request(kDebugRequestStep); break;
        case 3: Debug_Request(kDebugRequestRestart); break;
        case 4: Debug_Request(kDebugRequestStop); break;
        case 5: OpenPrompt(Prompt::kAddWatch, "Provide an expression", "Please type in the expression", ""); break;
        case 6:
            // A selection left over from a longer list opens nothing.
            if (g_debug.selectedWatch >= 0 && g_debug.selectedWatch < static_cast<int>(form.Watches().size()))
                OpenPrompt(Prompt::kChangeWatch, "Provide an expression.", "Please type in the expression",
                           form.Watches()[static_cast<size_t>(g_debug.selectedWatch)].expression);
            break;
        case 7: DeleteSelectedWatch(); break;
        case 8:
            form.ClearWatches();
            g_debug.selectedWatch = -1;
            break;
        default: break;
    }
}

// The order must match RunCommand's cases, because DrawForm passes each button's index.
const char* const kCommandNames[] = {"Run", "Pause", "Step", "Restart", "Stop",
                                     "Add Watch", "Change Watch", "Delete Watch", "Clear Watches"};

void ShowChild(int index) {
    DebugChildWindow& child = g_debug.form->Child(index);
    if (!child.visible) g_debug.placeChild[index] = true;
    child.visible = true;
}

void DrawMenu() {
    if (!ImGui::BeginMenuBar()) return;
    if (ImGui::BeginMenu("Run")) {
        if (ImGui::MenuItem("Run")) RunCommand(0);
        if (ImGui::MenuItem("Pause")) RunCommand(1);
        if (ImGui::MenuItem("Step")) RunCommand(2);
        ImGui::Separator();
        if (ImGui::MenuItem("Restart")) RunCommand(3);
        if (ImGui::MenuItem("Stop")) RunCommand(4);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Watch")) {
        if (ImGui::MenuItem("Add")) RunCommand(5);
        if (ImGui::MenuItem("Change")) RunCommand(6);
        if (ImGui::MenuItem("Delete")) RunCommand(7);
        if (ImGui::MenuItem("Clear")) RunCommand(8);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Tools")) {
        if (ImGui::MenuItem("Show Global Variables")) ShowChild(0);
        if (ImGui::MenuItem("Show Instance Variables"))
            OpenPrompt(Prompt::kLocals, "Showing Local Variables.", "Please provide the instance id or object name.",
                       "");
        if (ImGui::MenuItem("Show Instances")) ShowChild(1);
        if (ImGui::MenuItem("Show Messages")) ShowChild(2);
        ImGui::EndMenu();
    }
    ImGui::EndMenuBar();
}

void DrawStatus() {
    ImGui::Text("Room Speed: %d", g_debug.roomSpeed);
    // Fixed x offsets line the two status rows up in three columns.
    ImGui::SameLine(200);
    ImGui::Text("FPS: %d", g_debug.fps);
    ImGui::SameLine(400);
    ImGui::Text("Num Tex Swaps: %d", g_debug.swaps);
    ImGui::Text("inst: %d", g_debug.instances);
    ImGui::SameLine(200);
    if (g_debug.mouseOver)
        ImGui::Text("mouse id: %d", g_debug.mouseId);
    else
        ImGui::TextUnformatted("mouse id: ");
    ImGui::SameLine(400);
    ImGui::Text("Num Vertex Batches: %d", g_debug.batches);
    // Shown only while a break point waits.
    if (!g_debug.breakAt.empty()) ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.2f, 1.0f), "%s", g_debug.breakAt.c_str());
    bool fps = (Overlay_Flags() & kOverlayFps) != 0;
    // The checkbox changes the overlay flag directly; the form's copy is updated when the layout
    // is saved.
    if (ImGui::Checkbox("Display FPS", &fps)) Overlay_SetFlags(fps ? Overlay_Flags() | kOverlayFps : Overlay_Flags() & ~kOverlayFps);
}

void DrawWatches() {
    const std::vector<DebugWatch>& watches = g_debug.form->Watches();
    ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY |
                            ImGuiTableFlags_Resizable;
    if (!ImGui::BeginTable("watches", 2, flags, ImVec2(0, 0))) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Expressions");
    ImGui::TableSetupColumn("Values");
    ImGui::TableHeadersRow();
    for (size_t i = 0; i < watches.size(); ++i) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        // PushID keeps rows with the same expression text apart.
        ImGui::PushID(static_cast<int>(i));
        bool selected = g_debug.selectedWatch == static_cast<int>(i);
        if (ImGui::Selectable(watches[i].expression.c_str(), selected, ImGuiSelectableFlags_SpanAllColumns))
            g_debug.selectedWatch = static_cast<int>(i);
        // A double click selects the row and opens Change Watch with its expression.
        if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(0)) {
            g_debug.selectedWatch = static_cast<int>(i);
            RunCommand(6);
        }
        ImGui::PopID();
        ImGui::TableSetColumnIndex(1);
        ImGui::TextUnformatted(watches[i].value.c_str());
    }
    // Delete removes the selected watch while the form or one of its children has focus.
    if (ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows) &&
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete)))
        DeleteSelectedWatch();
    ImGui::EndTable();
}

void DrawForm() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The form fills the debug window's whole work area and stays behind the child windows.
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    ImGuiWindowFlags flags = ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings;
    ImGui::Begin("form", nullptr, flags);
    DrawMenu();
    // Nine is the length of kCommandNames.
    for (int i = 0; i < 9; ++i) {
        if (i > 0) ImGui::SameLine();
        if (ImGui::Button(kCommandNames[i])) RunCommand(i);
    }
    ImGui::Separator();
    DrawStatus();
    ImGui::Separator();
    DrawWatches();
    DrawPrompt();
    ImGui::End();
}

void DrawRows(const char* id, const std::vector<VariableRow>& rows) {
    ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY |
                            ImGuiTableFlags_Resizable;
    if (!ImGui::BeginTable(id, 2, flags)) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Name");
    ImGui::TableSetupColumn("Value");
    ImGui::TableHeadersRow();
    // The clipper lays out only the rows in view, so a long variable list costs only what is on
    // screen.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            ImGui::TextUnformatted(rows[static_cast<size_t>(i)].name.c_str());
            ImGui::TableSetColumnIndex(1);
            ImGui::TextUnformatted(rows[static_cast<size_t>(i)].value.c_str());
        }
    }
    ImGui::EndTable();
}

// Places a child window that is being shown: at its stored rectangle, else
// cascaded from the form.
void PlaceChild(int index, int visibleBefore) {
    DebugChildWindow& child = g_debug.form->Child(index);
    // Acts only on the draw after placeChild was set; later frames leave the window where the user
    // moved it.
    if (!g_debug.placeChild[index]) return;
    g_debug.placeChild[index] = false;
    // A stored rectangle with zero or negative width or height is passed over. Example: {100, 50,
    // 520, 310} places the window at (100, 50) with a size of 420 x 260.
    if (child.hasRect && child.rect[2] > child.rect[0] && child.rect[3] > child.rect[1]) {
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(child.rect[0]), static_cast<float>(child.rect[1])));
        ImGui::SetNextWindowSize(ImVec2(static_cast<float>(child.rect[2] - child.rect[0]),
                                        static_cast<float>(child.rect[3] - child.rect[1])));
        return;
    }
    // visibleBefore counts the visible windows drawn earlier in this frame; the third visible one
    // (n = 2) goes to (56, 184).
    float n = static_cast<float>(visibleBefore);
    ImGui::SetNextWindowPos(ImVec2(kCascadeX * n + 40.0f, kCascadeY * n + 120.0f));
    ImGui::SetNextWindowSize(ImVec2(kChildWidth, kChildHeight));
}

// A coordinate of the layout, kept within what "Debug.ini" may hold.
int32_t LayoutCoordinate(float value) {
    const float limit = static_cast<float>(kDebugMaxCoordinate);
    // The negated comparison sends NaN to the lower bound. Values past either bound are clamped,
    // and the others are cut toward 0: -12.7 gives -12.
    if (!(value > -limit)) return -kDebugMaxCoordinate;  // NaN included
    return value < limit ? static_cast<int32_t>(value) : kDebugMaxCoordinate;
}

// Called on each frame the window is drawn, so the rectangle saved is the last one shown.
void KeepRect(int index) {
    DebugChildWindow& child = g_debug.form->Child(index);
    ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    child.hasRect = true;
    child.rect[0] = LayoutCoordinate(pos.x);
    child.rect[1] = LayoutCoordinate(pos.y);
    child.rect[2] = LayoutCoordinate(pos.x + size.x);
    child.rect[3] = LayoutCoordinate(pos.y + size.y);
}

void CopySelectedMessages() {
    const auto& messages = g_debug.form->Messages();
    std::string text;
    int copied = 0;
    // Stops after kCopyLimit selected lines; each line copied ends with a newline.
    for (size_t i = 0; i < messages.size() && i < g_debug.selectedMessages.size() && copied < kCopyLimit; ++i) {
        if (!g_debug.selectedMessages[i]) continue;
        text += messages[i];
        text += "\n";
        ++copied;
    }
    if (!text.empty()) ImGui::SetClipboardText(text.c_str());
}

void DrawMessages() {
    const auto& messages = g_debug.form->Messages();
    // New lines join unselected.
    g_debug.selectedMessages.resize(messages.size(), false);
    if (ImGui::Button("Copy")) CopySelectedMessages();
    ImGui::BeginChild("lines");
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(messages.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            size_t at = static_cast<size_t>(i);
            ImGui::PushID(i);
            bool selected = g_debug.selectedMessages[at];
            if (ImGui::Selectable(messages[at].empty() ? " " : messages[at].c_str(), selected)) {
                // A plain click selects only the clicked line; Ctrl+click toggles it and leaves
                // the others as they are.
                if (!ImGui::GetIO().KeyCtrl) std::fill(g_debug.selectedMessages.begin(), g_debug.selectedMessages.end(), false);
                g_debug.selectedMessages[at] = !selected || !ImGui::GetIO().KeyCtrl;
            }
            ImGui::PopID();
        }
    }
    // Comes after the clipper has laid out the list, so the scroll reaches its end.
    if (g_debug.scrollMessages) ImGui::SetScrollHereY(1.0f);
    g_debug.scrollMessages = false;
    // Ctrl+C copies the same selection as the Copy button.
    if (ImGui::IsWindowFocused() && ImGui::GetIO().KeyCtrl && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_C)))
        CopySelectedMessages();
    ImGui::EndChild();
}

void DrawInstances() {
    if (g_RunRoom == nullptr) return;
    ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY;
    if (!ImGui::BeginTable("instances", 3, flags)) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("ID");
    ImGui::TableSetupColumn("Object Name");
    ImGui::TableSetupColumn("Sprite Name");
    ImGui::TableHeadersRow();
    for (CInstance* i = g_RunRoom->Active().head; i != nullptr; i = i->next) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        char id[16];
        std::snprintf(id, sizeof id, "%d", i->GetId());
        // The selection is kept by instance id, so it follows the instance as others enter or
        // leave the list.
        if (ImGui::Selectable(id, g_debug.selectedInstance == i->GetId(), ImGuiSelectableFlags_SpanAllColumns))
            g_debug.selectedInstance = i->GetId();
        // A double click passes the id text to ShowLocalsOf, the same path the prompt takes.
        if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(0)) ShowLocalsOf(id);
        ImGui::TableSetColumnIndex(1);
        ImGui::TextUnformatted(ObjectNameOf(i));
        ImGui::TableSetColumnIndex(2);
        // A sprite name is asked for only with a non-negative index; a null name shows as empty.
        const char* sprite = i->GetSpriteIndex() >= 0 ? Sprite_GetName(i->GetSpriteIndex()) : nullptr;
        ImGui::TextUnformatted(sprite != nullptr ? sprite : "");
    }
    ImGui::EndTable();
}

void DrawChildren() {
    int visible = 0;
    for (int index = 0; index < kDebugChildWindows; ++index) {
        DebugChildWindow& child = g_debug.form->Child(index);
        if (!child.visible) continue;
        // visible counts the shown windows in index order, for the cascade.
        PlaceChild(index, visible++);
        std::string title;
        CInstance* instance = nullptr;
        if (index == 0) title = "Globals";
        if (index == 1) title = "Instances";
        if (index == 2) title = "Messages";
        if (index >= kDebugFirstLocals) {
            // A locals window whose instance is gone stays open, with "Unknown" in its title and
            // no rows.
            instance = LiveInstance(child.instanceId);
            char text[256];
            std::snprintf(text, sizeof text, "Instance Var: %s (%d)", instance != nullptr ? ObjectNameOf(instance) : "Unknown",
                          child.instanceId);
            title = text;
        }
        // The ### part gives ImGui a fixed id from the section name, so the title can change with
        // the instance while the window keeps its place.
        title += "###" + child.name;
        // The close button clears open, which hides the record; it stays in the layout as not
        // visible.
        bool open = true;
        if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoSavedSettings)) {
            if (index == 0) DrawRows("globals", Globals());
            if (index == 1) DrawInstances();
            if (index == 2) DrawMessages();
            if (index >= kDebugFirstLocals && instance != nullptr) DrawRows("locals", Locals(instance));
            // Reached only when Begin returns true, so a collapsed window keeps its last saved
            // rectangle.
            KeepRect(index);
        }
        ImGui::End();
        if (!open) child.visible = false;
    }
}

void DrawWindow() {
    // Nothing is drawn when the platform layer declines a frame.
    if (!DebugWindow_BeginFrame()) return;
    DrawForm();
    DrawChildren();
    DebugWindow_EndFrame();
}

// Returns the window's own state to its starting values: form, ini and scratch go, and the next
// form reads its layout again.
void ReleaseForm() {
    DebugWindow_Close();
    TConsole::SetDebugSink(nullptr);
    delete g_debug.scratch;
    g_debug.scratch = nullptr;
    g_debug.form.reset();
    if (g_debug.ini != nullptr) g_debug.ini->Close();
    g_debug.ini.reset();
    g_debug.loaded = false;
    g_debug.visible = false;
    g_debug.selectedWatch = -1;
    g_debug.selectedMessages.clear();
    g_debug.prompt = Prompt();
}

// The VM's break points stop here while the window exists.  Its answer to
// go on or stop is kept by the window for the main loop; stepping by line is
// not offered by the VM.
bool OnVMBreak(const char* unitName, int32_t line, CInstance* self) {
    if (!Debug_BreakPointsActive()) return false;
    Debug_OnBreakPoint(unitName, line, self);
    return true;
}

}  // namespace

int32_t Debug_CreateForm() {
    // Returns 1 only when it made a form; 0 outside debug mode or when a form already exists.
    if (!g_RunSettings.debugMode || FormExists()) return 0;
    g_debug.ini = std::make_unique<IniFile>();
    // A missing file still gives an object that the layout is saved into.
    g_debug.ini->Open(kDebugIniFile, false);
    g_debug.form = std::make_unique<DebugForm>();
    // The show-FPS option is on in debug mode until the layout says otherwise.
    Overlay_SetFlags(Overlay_Flags() | kOverlayFps);
    // When the native window cannot be opened, the form is kept and the failure is only reported
    // on the console.
    if (!DebugWindow_Open(kTitle, kFormWidth, kFormHeight)) dbg_csol.Output("The debug window could not be opened\n");
    TConsole::SetDebugSink(ConsoleSink);
    // From here on the VM's break points wait in Debug_OnBreakPoint.
    VM_SetBreakHandler(OnVMBreak);
    return 1;
}

void Debug_CloseForm() {
    if (!FormExists()) return;
    // The break handler goes first; the layout is then saved while the form still exists, and the
    // form is released last.
    VM_SetBreakHandler(nullptr);
    SaveLayout();
    ReleaseForm();
}

// Only the native window and the flag change; watches and requests go on, and Debug_Update stops
// drawing while the window is hidden.
void Debug_ShowWindow(int32_t show) {
    g_debug.visible = show != 0;
    DebugWindow_Show(show != 0);
}

bool Debug_FormVisible() { return FormExists() && g_debug.visible; }

void Debug_Update() {
    // Does nothing while no room runs or while updating is set, as it is during a break wait.
    if (!g_RunSettings.debugMode || !FormExists() || g_debug.updating || g_RunRoom == nullptr) return;
    g_debug.updating = true;
    // The layout is read on the first update, not when the form is created.
    if (!g_debug.loaded) LoadLayout();
    if (DebugWindow_TakeCloseRequest()) {
        // Closing the window ends the debugger; the game goes on.
        SaveLayout();
        ReleaseForm();
        g_debug.updating = false;
        return;
    }
    UpdateStatus();
    // Watches run every step against the scratch instance, whether or not the window is shown.
    g_debug.form->EvaluateWatches(g_debug.scratch);
    if (g_debug.visible) DrawWindow();
    g_debug.updating = false;
}

void Debug_HandleKeys(const void*) {}

void Debug_ConsoleOutput(const char* text) { ConsoleSink(text); }

void Run_SetDebugStepRequest() { Debug_Request(kDebugRequestStep); }

// Stop wins over everything and Restart over the rest; both return at once, so other bits taken in
// the same call are not served. Otherwise Pause, Step and Run apply in that order, so Pause and
// Run together leave the game running.
void Debug_ServeRequests() {
    uint32_t requests = Debug_TakeRequests();
    if (requests == 0) return;
    if ((requests & kDebugRequestStop) != 0) {
        RunEnd();
        return;
    }
    if ((requests & kDebugRequestRestart) != 0) {
        // The form hides; the restarted game opens it again.
        Debug_ShowWindow(0);
        g_Paused = false;
        g_RoomChangeCode = kRoomChangeRestart;
        return;
    }
    // Pause takes effect only while g_RunFlag is set.
    if ((requests & kDebugRequestPause) != 0 && g_RunFlag) g_Paused = true;
    if ((requests & kDebugRequestStep) != 0) Run_DebugStep();
    if ((requests & kDebugRequestRun) != 0) g_Paused = false;
}

bool Debug_BreakPointsActive() { return g_RunSettings.debugMode && FormExists(); }

DebugBreakAnswer Debug_OnBreakPoint(const char* unitName, int32_t line, CInstance* self) {
    // A break reached during a watch's run or inside another break wait answers kContinue without
    // waiting.
    if (!Debug_BreakPointsActive() || g_debug.updating) return DebugBreakAnswer::kContinue;
    constexpr auto kWaitSlice = std::chrono::milliseconds(15);
    char where[512];
    std::snprintf(where, sizeof where, "Break at %s, line %d", unitName != nullptr ? unitName : "?", line);
    g_debug.breakAt = where;
    // updating keeps Debug_Update and nested breaks out while this loop pumps messages.
    g_debug.updating = true;
    if (!g_debug.loaded) LoadLayout();
    // Watches are evaluated once, against the instance that reached the break, or against the
    // scratch instance when that is null.
    g_debug.form->EvaluateWatches(self != nullptr ? self : g_debug.scratch);
    DebugBreakAnswer answer = DebugBreakAnswer::kContinue;
    for (;;) {
        // The wait pumps the program's messages itself; a failed pump or a quit ends it with
        // kStop.
        if (!Platform_ProcessMessages() || g_QuitReceived) {
            answer = DebugBreakAnswer::kStop;
            break;
        }
        if (DebugWindow_CloseRequested()) break;  // the next update closes the debugger
        if (g_debug.visible) DrawWindow();
        // Requests are taken on each slice; a Pause alone does not end the wait.
        uint32_t requests = Debug_TakeRequests();
        if ((requests & (kDebugRequestStop | kDebugRequestRestart)) != 0) {
            // The main loop acts on them once the step is over.
            Debug_Request(requests & (kDebugRequestStop | kDebugRequestRestart));
            // Restart alone answers kContinue; the restart itself happens later, in
            // Debug_ServeRequests.
            answer = (requests & kDebugRequestStop) != 0 ? DebugBreakAnswer::kStop : DebugBreakAnswer::kContinue;
            break;
        }
        if ((requests & kDebugRequestStep) != 0) {
            answer = DebugBreakAnswer::kStepLine;
            break;
        }
        if ((requests & kDebugRequestRun) != 0) break;
        // Sleeping between polls keeps the wait from spinning.
        std::this_thread::sleep_for(kWaitSlice);
    }
    // breakAt is cleared, so the status line stops showing the break once the VM goes on.
    g_debug.breakAt.clear();
    g_debug.updating = false;
    return answer;
}
