/*
 * Queues asynchronous dialogs and answers both the asynchronous and the modal forms. Each
 * asynchronous call creates a DialogRequest, a record on the shared request list, and pushes it
 * onto a call-order deque. ProcessQueue opens only the front request and asks, in turn, the test
 * responder or the script, the overlay, or the console. Finish marks the request complete. The
 * step's asynchronous stage then calls OnComplete, which builds the ds_map, wipes the answer,
 * unqueues the request and opens the next one. The modal forms bypass the queue entirely through
 * RunModal.
 */
#include "services/dialogs.h"

#include <string.h>

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "builtins/function_ds.h"
#include "foundation/ds_map.h"
#include "foundation/ds_table.h"
#include "foundation/http_request.h"
#include "platform/message_box.h"
#include "services/dialog_overlay.h"

namespace {

// Overwrites a secret before its memory goes back.
void Wipe(std::string* text) {
    // The bytes are overwritten before clear, so a password does not linger in freed memory.
    if (!text->empty()) explicit_bzero(text->data(), text->size());
    text->clear();
}

// Declared ahead because every DialogRequest's constructor registers it as the completion
// callback.
int32_t OnComplete(HTTP_REQ_CONTEXT* record, void* argument, int32_t* asyncMap);

// One asynchronous dialog: a record of the shared request list (its id comes
// from the list, and the step's asynchronous stage delivers it once it is
// complete) with its own view and answer.
class DialogRequest : public HTTP_REQ_CONTEXT {
public:
    // The completion callback passed to the record is OnComplete; the other arguments are null or
    // zero.
    DialogRequest() : HTTP_REQ_CONTEXT(nullptr, 0, OnComplete, nullptr, nullptr) {}
    ~DialogRequest() override;
    DialogView view;
    bool open = false;  // shown (on screen or asked of the responder)
    DialogAnswer answer;
};

// The dialog queue in call order: the front is the oldest, the only one open.
std::deque<DialogRequest*>& Queue() {
    static std::deque<DialogRequest*> queue;
    return queue;
}

bool IsComplete(const DialogRequest* request) { return request->state == kHttpStateComplete; }

// Takes the request out of the dialog queue (it stays on the request list).
void Unqueue(DialogRequest* request) {
    // Erases the first match only. A request not in the queue is ignored, which lets both
    // OnComplete and the destructor call this.
    for (auto it = Queue().begin(); it != Queue().end(); ++it) {
        if (*it == request) {
            Queue().erase(it);
            return;
        }
    }
}

// The overlay is closed only for the front request that is open, unanswered, and shown by an
// available overlay.
DialogRequest::~DialogRequest() {
    // Deleted unanswered (shutdown): its dialog goes too.
    if (open && !IsComplete(this) && !Queue().empty() && Queue().front() == this && DialogOverlay_Available()) {
        DialogOverlay_CloseAsync();
    }
    Unqueue(this);
    Dialog_WipeAnswer(&answer);
}

DialogResponder& Responder() {
    static DialogResponder responder;
    return responder;
}

std::deque<std::string>& Script() {
    static std::deque<std::string> script;
    return script;
}
// Set by the first read and by Dialog_SetScriptedAnswers, so QM_DIALOG_ANSWERS is read at most
// once and never replaces a script set in code.
bool g_scriptRead = false;

DialogDeliveryObserver g_observer = nullptr;

// A null text becomes empty, and a longer one is cut to `limit` bytes.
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

// Each dialog consumes one line. "ok hello" gives Ok with "hello". "ok" gives Ok with "". Any
// other line, such as "hello", is Ok with the whole line. For a login, "ok bob\tpw" splits into
// "bob" and "pw". In other kinds a tab stays in the text.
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
    // Always Ok, so an input dialog without a window takes its default text. A login prints
    // neither name nor password.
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
    // The responder takes precedence; the script is used only when no responder is set. False
    // means neither has an answer, so the caller falls back to the overlay or the console.
    if (Responder()) {
        *answer = Responder()(view);
        return true;
    }
    return ScriptedAnswer(view, answer);
}

// ---- the queue -------------------------------------------------------------------------

DialogRequest* Front() { return Queue().empty() ? nullptr : Queue().front(); }

// The answer is in: the request waits for the step to deliver it.
void Finish(DialogRequest* request, const DialogAnswer& answer) {
    // Any outcome but Ok, including CannotOpen, becomes Cancel with wiped texts. The request stays
    // at the front of the queue until OnComplete, so no other dialog opens before this answer is
    // delivered.
    request->answer = answer;
    if (request->answer.outcome != DialogOutcome::Ok) {
        request->answer.outcome = DialogOutcome::Cancel;
        Dialog_WipeAnswer(&request->answer);
    }
    request->state = kHttpStateComplete;
}

// Opens the oldest request when none is open yet.
void ProcessQueue() {
    // `open` is set before any answerer runs, so Dialog_Complete accepts the request from then on.
    // A Pending hook answer leaves the request open and unanswered. An overlay that cannot open
    // gives the default answer, which is Cancel.
    DialogRequest* request = Front();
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

// A login uses text1 and text2 as the default name and password under the caption "Login", with no
// prompt. Other kinds use caption, prompt and default answer. The id is returned even when
// ProcessQueue answers at once; delivery still waits for the step.
int32_t Enqueue(DialogKind kind, const char* text1, const char* text2, const char* text3) {
    auto* request = new DialogRequest();
    request->view.kind = kind;
    request->view.id = request->id;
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
    Queue().push_back(request);
    ProcessQueue();
    return id;
}

// ---- delivery ---------------------------------------------------------------------------

void MapAdd(int32_t map, const char* key, double real) {
    // A map id that is not found is ignored.
    CDS_Map* found = DsMaps().Find(map);
    if (found == nullptr) return;
    ScriptValue k = ScriptValue_Zero();
    ScriptValue v = ScriptValue_Zero();
    ScriptValue_SetString(&k, key);
    ScriptValue_SetReal(&v, real);
    found->Add(&k, &v);
    ScriptValue_Free(&k);
}

// Input: "value" is atof of the text, so non-numeric text gives 0, and "status" is 1 only for
// non-empty text, which a cancel never has. A login's status needs Ok and a non-empty user name. A
// message always reports status 1, even when cancelled.
int32_t BuildMap(const DialogRequest& request) {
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

// The completion the step's asynchronous stage calls: the map is built, the
// next dialog opens, and Other event 63 runs with the map in async_load.
int32_t OnComplete(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncMap) {
    // The map is built before the answer is wiped. The request is unqueued before ProcessQueue, so
    // the next dialog opens before the observer sees this map and before its event runs.
    auto* request = static_cast<DialogRequest*>(record);
    *asyncMap = BuildMap(*request);
    Dialog_WipeAnswer(&request->answer);
    Unqueue(request);
    ProcessQueue();
    if (g_observer != nullptr) g_observer(*asyncMap);
    return kDialogAsyncEvent;
}

// ---- modal forms --------------------------------------------------------------------------

DialogAnswer RunModal(const DialogView& view) {
    // Hook answers other than Ok, including Pending, become the default Cancel with empty texts.
    // The overlay handles only Input. Question and Message go to the platform message box whether
    // or not a window is visible, and Input without the overlay falls to the console.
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

// The id stays -1 and the default answer is cut to the input limit.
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

// On anything but OK, `out` is set to "".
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

// Question and message pass a null third text, which Cut turns into an empty default.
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

// Only the front request, opened and not yet answered, with a matching id, takes the answer. A
// second answer, a stale id after Dialog_Reset, or Pending is refused, and the dialog stays as it
// was.
bool Dialog_Complete(int32_t id, const DialogAnswer& answer) {
    DialogRequest* request = Front();
    if (request == nullptr || !request->open || IsComplete(request) || request->view.id != id) return false;
    if (answer.outcome == DialogOutcome::Pending) return false;
    Finish(request, answer);
    return true;
}

void Dialog_SetDeliveryObserver(DialogDeliveryObserver observer) { g_observer = observer; }

// Counts requests not yet opened, the open one, and one answered but not yet delivered.
int32_t Dialog_QueuedCount() { return static_cast<int32_t>(Queue().size()); }

// Returns false once the open request is answered, even before its delivery.
bool Dialog_OpenView(DialogView* view) {
    DialogRequest* request = Front();
    if (request == nullptr || !request->open || IsComplete(request)) return false;
    *view = request->view;
    return true;
}

void Dialog_SetResponder(DialogResponder responder) { Responder() = std::move(responder); }

// Replaces the whole script and stops the environment from being read later. Lines are split on
// '\n', a trailing '\r' is stripped, and empty lines are dropped, so "ok a\r\n\ncancel" gives "ok
// a" then "cancel". A null script clears it.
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

// The overlay is told to close whenever it is available, even with nothing open. The loop only
// ends because each removed request leaves the queue through Unqueue in ~DialogRequest.
void Dialog_Reset() {
    if (DialogOverlay_Available()) DialogOverlay_CloseAsync();
    while (!Queue().empty()) HTTP_RemoveRequest(Queue().back());
}
