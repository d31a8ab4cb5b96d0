#pragma once
// Input, question, login and message dialogs.
//
// Two forms.  The modal forms (InputQuery, Question, Dialog_ShowMessage)
// block until the player answers, the game frozen underneath.  The
// asynchronous forms queue a request on the shared request list (with HTTP
// requests) and return its id at once; the dialogs open one at a time,
// oldest first, while the game goes on, and each answer is delivered by the
// step's asynchronous stage as Other event 63 with a ds_map in async_load.
//
// Every dialog keeps its own answer: a modal dialog opened while an
// asynchronous one is on screen answers only itself.  A dialog that cannot be
// shown is answered as cancelled, so the queue never stalls behind it.
//
// Who answers, in this order: the test responder when one is set (or the
// answers scripted in QM_DIALOG_ANSWERS), the in-window overlay in a windowed
// run, else the console: the dialog is printed and its default accepted.
#include <cstdint>
#include <functional>
#include <string>

enum class DialogKind : int32_t { Input = 0, Question = 1, Message = 2, Login = 3 };

// The answer of one dialog.  Pending: the dialog stays open (asynchronous
// dialogs only: the responder is asked again at the next step).
enum class DialogOutcome { Ok, Cancel, CannotOpen, Pending };

struct DialogAnswer {
    DialogOutcome outcome = DialogOutcome::Cancel;
    std::string text;      // the edit box (input), the user name (login)
    std::string password;  // login only
};

// Overwrites the answer's texts before they are freed (passwords).
void Dialog_WipeAnswer(DialogAnswer* answer);

// What is shown: caption and prompt (input, question, message), the default
// answer (input), the default user name and password (login).
struct DialogView {
    DialogKind kind = DialogKind::Message;
    bool modal = false;
    int32_t id = -1;  // request id; -1 for a modal dialog
    std::string caption;
    std::string prompt;
    std::string defaultText;
    std::string defaultPassword;
};

// The longest default answer an input dialog takes; a longer one is cut.
constexpr size_t kDialogAnswerLimit = 2050;
// The longest user name and password a login dialog takes.
constexpr size_t kDialogLoginLimit = 1024;
// The asynchronous dialog event: Other event 63.
constexpr int32_t kDialogAsyncEvent = 63;

// ---- modal forms --------------------------------------------------------------------
// True when OK was pressed; `out` receives the text on OK and "" otherwise.
bool InputQuery(const char* caption, const char* prompt, const char* defaultText, std::string* out);
// True for Yes.
bool Question(const char* caption, const char* question);
// A message with one OK button.
void Dialog_ShowMessage(const char* caption, const char* message);

// ---- asynchronous forms (each returns the new request id) ------------------------------
int32_t Dialog_GetStringAsync(const char* caption, const char* prompt, const char* defaultText);
int32_t Dialog_ShowQuestionAsync(const char* caption, const char* question);
int32_t Dialog_ShowMessageAsync(const char* caption, const char* message);
int32_t Dialog_GetLoginAsync(const char* username, const char* password);

// Answers the open asynchronous dialog (the overlay and the responder call
// this); false when no dialog with that id is open.
bool Dialog_Complete(int32_t id, const DialogAnswer& answer);

// Called with each delivered map just before its event runs (tests watch
// deliveries without a room); null for none.
using DialogDeliveryObserver = void (*)(int32_t asyncMap);
void Dialog_SetDeliveryObserver(DialogDeliveryObserver observer);

// ---- inspection and the test hook ------------------------------------------------------
// Requests queued and not yet delivered.
int32_t Dialog_QueuedCount();
// The view of the asynchronous dialog on screen; false when none is open.
bool Dialog_OpenView(DialogView* view);

// The test responder: answers every dialog as it opens (Pending leaves an
// asynchronous one open for Dialog_Complete).  An empty function removes it.
using DialogResponder = std::function<DialogAnswer(const DialogView&)>;
void Dialog_SetResponder(DialogResponder responder);
// Answers scripted as text, one per line: "ok TEXT" (login: "ok USER<TAB>PASSWORD"),
// "cancel", "fail" (the dialog cannot be shown).  Dialogs beyond the script
// fall back to the usual answerer.
// The runtime reads this from QM_DIALOG_ANSWERS when the first dialog opens.
void Dialog_SetScriptedAnswers(const char* script);

// Removes every queued request without delivering it (tests).
void Dialog_Reset();
