#include "services/dialogs.h"

#include <string.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>

#include "builtins/function_ds.h"
#include "foundation/console.h"
#include "foundation/ds_map.h"
#include "foundation/ds_table.h"
#include "platform/message_box.h"
#include "resources/event_table.h"
#include "script/builtin_vars.h"
#include "services/dialog_overlay.h"
#include "world/step.h"

namespace {

// One queued asynchronous request with its own answer.
struct Request {
    DialogView view;
    bool open = false;      // shown (on screen or asked of the responder)
    bool complete = false;  // answered, waiting for delivery
    DialogAnswer answer;
};

// Requests in call order: the front is the oldest, the only one that is open.
std::deque<std::unique_ptr<Request>>& Queue() {
    static std::deque<std::unique_ptr<Request>> queue;
    return queue;
}

// Request ids rise by one per request.
int32_t g_nextRequestId = 0;

DialogResponder& Responder() {
    static DialogResponder responder;
    return responder;
}

std::deque<std::string>& Script() {
    static std::deque<std::string> script;
    return script;
}
bool g_scriptRead = false;

void DefaultRaiser(int32_t) { Step_EventPass(EVENT_OTHER, kDialogAsyncEvent); }
DialogEventRaiser g_raiser = DefaultRaiser;

// Overwrites a secret before its memory goes back.
void Wipe(std::string* text) {
    if (!text->empty()) explicit_bzero(text->data(), text->size());
    text->clear();
}

std::string Cut(const char* text, size_t limit) {
    std::string copy = text != nullptr ? text : "";
    if (copy.size() > limit) copy.resize(limit);
    return copy;
}

// ---- who answers ---------------------------------------------------------------------

void ReadScriptOnce() {
    if (g_scriptRead) return;
    g_scriptRead = true;
    const char* script = std::getenv("QM_DIALOG_ANSWERS");
    if (script != nullptr && Script().empty()) Dialog_SetScriptedAnswers(script);
}

bool ScriptedAnswer(const DialogView& view, DialogAnswer* answer) {
    ReadScriptOnce();
    if (Script().empty()) return false;
    std::string line = Script().front();
    Script().pop_front();
    *answer = DialogAnswer{};
    if (line == "cancel") {
        answer->outcome = DialogOutcome::Cancel;
    } else if (line == "fail") {
        answer->outcome = DialogOutcome::CannotOpen;
    } else if (line == "wait") {
        answer->outcome = DialogOutcome::Pending;
    } else {
        answer->outcome = DialogOutcome::Ok;
        std::string text = line.rfind("ok ", 0) == 0 ? line.substr(3) : line == "ok" ? "" : line;
        size_t tab = view.kind == DialogKind::Login ? text.find('\t') : std::string::npos;
        if (tab != std::string::npos) {
            answer->password = text.substr(tab + 1);
            text.resize(tab);
        }
        answer->text = text;
    }
    return true;
}

// The console's answer in a run without a visible window: the dialog is
// printed (never a password) and its default accepted.
DialogAnswer ConsoleAnswer(const DialogView& view) {
    DialogAnswer answer;
    answer.outcome = DialogOutcome::Ok;
    switch (view.kind) {
        case DialogKind::Input:
            fprintf(stderr, "[%s] %s (answered: %s)\n", view.caption.c_str(), view.prompt.c_str(),
                    view.defaultText.c_str());
            answer.text = view.defaultText;
            break;
        case DialogKind::Login:
            fprintf(stderr, "[Login] (answered with the default user name)\n");
            answer.text = view.defaultText;
            answer.password = view.defaultPassword;
            break;
        case DialogKind::Question:
        case DialogKind::Message:
            fprintf(stderr, "[%s] %s\n", view.caption.c_str(), view.prompt.c_str());
            break;
    }
    fflush(stderr);
    return answer;
}

// The answer of the test hook or the script, when either has one.
bool HookAnswer(const DialogView& view, DialogAnswer* answer) {
    if (Responder()) {
        *answer = Responder()(view);
        return true;
    }
    return ScriptedAnswer(view, answer);
}

// ---- the queue -------------------------------------------------------------------------

Request* Front() { return Queue().empty() ? nullptr : Queue().front().get(); }

void Finish(Request* request, const DialogAnswer& answer) {
    request->answer = answer;
    if (request->answer.outcome != DialogOutcome::Ok) {
        request->answer.outcome = DialogOutcome::Cancel;
        Wipe(&request->answer.text);
        Wipe(&request->answer.password);
    }
    request->complete = true;
}

// Asks the hook again about a request it left pending.
void AskHook(Request* request) {
    DialogAnswer answer;
    if (!HookAnswer(request->view, &answer)) return;
    if (answer.outcome != DialogOutcome::Pending) Finish(request, answer);
}

// Opens the oldest request when none is open yet.
void ProcessQueue() {
    Request* request = Front();
    if (request == nullptr || request->open) return;
    request->open = true;
    DialogAnswer answer;
    if (HookAnswer(request->view, &answer)) {
        if (answer.outcome != DialogOutcome::Pending) Finish(request, answer);
        return;
    }
    if (DialogOverlay_Available()) {
        if (!DialogOverlay_OpenAsync(request->view)) Finish(request, DialogAnswer{});
        return;
    }
    Finish(request, ConsoleAnswer(request->view));
}

int32_t Enqueue(DialogKind kind, const char* text1, const char* text2, const char* text3) {
    auto request = std::make_unique<Request>();
    request->view.kind = kind;
    request->view.id = g_nextRequestId++;
    if (kind == DialogKind::Login) {
        request->view.caption = "Login";
        request->view.defaultText = Cut(text1, kDialogLoginLimit);
        request->view.defaultPassword = Cut(text2, kDialogLoginLimit);
    } else {
        request->view.caption = text1 != nullptr ? text1 : "";
        request->view.prompt = text2 != nullptr ? text2 : "";
        request->view.defaultText = Cut(text3, kDialogAnswerLimit);
    }
    int32_t id = request->view.id;
    Queue().push_back(std::move(request));
    ProcessQueue();
    return id;
}

// ---- delivery ---------------------------------------------------------------------------

void MapAdd(int32_t map, const char* key, double real) {
    CDS_Map* found = DsMaps().Find(map);
    if (found == nullptr) return;
    ScriptValue k = ScriptValue_Zero();
    ScriptValue v = ScriptValue_Zero();
    ScriptValue_SetString(&k, key);
    ScriptValue_SetReal(&v, real);
    found->Add(&k, &v);
    ScriptValue_Free(&k);
}

int32_t BuildMap(const Request& request) {
    int32_t map = Ds_MapCreate();
    const DialogAnswer& answer = request.answer;
    bool ok = answer.outcome == DialogOutcome::Ok;
    MapAdd(map, "id", request.view.id);
    switch (request.view.kind) {
        case DialogKind::Input:
            Ds_MapAddString(map, "result", answer.text.c_str());
            MapAdd(map, "value", std::atof(answer.text.c_str()));
            MapAdd(map, "status", answer.text.empty() ? 0 : 1);
            break;
        case DialogKind::Question:
            Ds_MapAddString(map, "result", ok ? "1" : "");
            MapAdd(map, "value", ok ? 1 : 0);
            MapAdd(map, "status", ok ? 1 : 0);
            break;
        case DialogKind::Login:
            Ds_MapAddString(map, "username", answer.text.c_str());
            Ds_MapAddString(map, "password", answer.password.c_str());
            MapAdd(map, "status", ok && !answer.text.empty() ? 1 : 0);
            break;
        case DialogKind::Message:
            MapAdd(map, "status", 1);
            break;
    }
    return map;
}

// ---- modal forms --------------------------------------------------------------------------

DialogAnswer RunModal(const DialogView& view) {
    DialogAnswer answer;
    if (HookAnswer(view, &answer)) {
        if (answer.outcome != DialogOutcome::Ok) answer = DialogAnswer{};
        return answer;
    }
    if (view.kind == DialogKind::Input && DialogOverlay_Available()) {
        if (!DialogOverlay_RunModal(view, &answer) || answer.outcome != DialogOutcome::Ok) answer = DialogAnswer{};
        return answer;
    }
    if (view.kind == DialogKind::Question) {
        MessageBoxAnswer pressed = MessageBox_Show(view.caption.c_str(), view.prompt.c_str(),
                                                   MessageBoxButtons::YesNo, MessageBoxAnswer::Yes,
                                                   MessageBoxIcon::Information);
        answer.outcome = pressed == MessageBoxAnswer::Yes ? DialogOutcome::Ok : DialogOutcome::Cancel;
        return answer;
    }
    if (view.kind == DialogKind::Message) {
        MessageBox_Show(view.caption.c_str(), view.prompt.c_str(), MessageBoxButtons::Ok, MessageBoxAnswer::Ok,
                        MessageBoxIcon::Information);
        answer.outcome = DialogOutcome::Ok;
        return answer;
    }
    return ConsoleAnswer(view);
}

DialogView ModalView(DialogKind kind, const char* caption, const char* prompt, const char* defaultText) {
    DialogView view;
    view.kind = kind;
    view.modal = true;
    view.caption = caption != nullptr ? caption : "";
    view.prompt = prompt != nullptr ? prompt : "";
    view.defaultText = Cut(defaultText, kDialogAnswerLimit);
    return view;
}

}  // namespace

bool InputQuery(const char* caption, const char* prompt, const char* defaultText, std::string* out) {
    DialogAnswer answer = RunModal(ModalView(DialogKind::Input, caption, prompt, defaultText));
    bool ok = answer.outcome == DialogOutcome::Ok;
    *out = ok ? answer.text : "";
    return ok;
}

bool Question(const char* caption, const char* question) {
    return RunModal(ModalView(DialogKind::Question, caption, question, nullptr)).outcome == DialogOutcome::Ok;
}

void Dialog_ShowMessage(const char* caption, const char* message) {
    RunModal(ModalView(DialogKind::Message, caption, message, nullptr));
}

void Dialog_WipeAnswer(DialogAnswer* answer) {
    Wipe(&answer->text);
    Wipe(&answer->password);
}

int32_t Dialog_GetStringAsync(const char* caption, const char* prompt, const char* defaultText) {
    return Enqueue(DialogKind::Input, caption, prompt, defaultText);
}
int32_t Dialog_ShowQuestionAsync(const char* caption, const char* question) {
    return Enqueue(DialogKind::Question, caption, question, nullptr);
}
int32_t Dialog_ShowMessageAsync(const char* caption, const char* message) {
    return Enqueue(DialogKind::Message, caption, message, nullptr);
}
int32_t Dialog_GetLoginAsync(const char* username, const char* password) {
    return Enqueue(DialogKind::Login, username, password, nullptr);
}

bool Dialog_Complete(int32_t id, const DialogAnswer& answer) {
    Request* request = Front();
    if (request == nullptr || !request->open || request->complete || request->view.id != id) return false;
    if (answer.outcome == DialogOutcome::Pending) return false;
    Finish(request, answer);
    return true;
}

void Dialog_DispatchAsync() {
    Request* front = Front();
    if (front != nullptr && front->open && !front->complete) AskHook(front);
    // Only what is complete now goes out: a dialog that opens and is
    // answered during this delivery waits for the next step.
    while ((front = Front()) != nullptr && front->complete) {
        std::unique_ptr<Request> request = std::move(Queue().front());
        Queue().pop_front();
        if (DialogOverlay_Available()) DialogOverlay_CloseAsync();
        int32_t map = BuildMap(*request);
        Wipe(&request->answer.password);
        Wipe(&request->answer.text);
        ProcessQueue();
        g_AsyncLoad = map;
        g_raiser(map);
        DsMaps().Destroy(map);
        g_AsyncLoad = -1;
        request.reset();
        Request* next = Front();
        if (next != nullptr && next->complete) break;
    }
}

void Dialog_SetEventRaiser(DialogEventRaiser raiser) { g_raiser = raiser != nullptr ? raiser : DefaultRaiser; }

int32_t Dialog_QueuedCount() { return static_cast<int32_t>(Queue().size()); }

bool Dialog_OpenView(DialogView* view) {
    Request* request = Front();
    if (request == nullptr || !request->open || request->complete) return false;
    *view = request->view;
    return true;
}

void Dialog_SetResponder(DialogResponder responder) { Responder() = std::move(responder); }

void Dialog_SetScriptedAnswers(const char* script) {
    g_scriptRead = true;
    Script().clear();
    std::string text = script != nullptr ? script : "";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) Script().push_back(line);
        start = end + 1;
    }
}

void Dialog_Reset() {
    if (DialogOverlay_Available()) DialogOverlay_CloseAsync();
    for (auto& request : Queue()) {
        Wipe(&request->answer.password);
        Wipe(&request->answer.text);
    }
    Queue().clear();
}
