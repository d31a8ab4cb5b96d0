/*
 * Builds one in-window dialog, runs its editing, and draws it. The constructor picks the fields
 * and buttons from the dialog kind, and Layout places them for the screen width. Key, Character
 * and Click then edit the focused field or move the focus until Close stores the answer. Paint
 * draws the current state. Field text is kept as UTF-8 and decoded to code points for each edit,
 * so carets and limits count code points. One focus index covers fields first, then buttons.
 */
#include "services/dialog_panel.h"

#include <string.h>

#include <algorithm>

#include "foundation/utf8.h"
#include "platform/desktop.h"

namespace {

// The panel is at most this wide, and Layout never makes it narrower than two buttons plus three
// paddings (2*84+3*12 = 204), even on a smaller screen.
constexpr int kMaxWidth = 440;
constexpr int kMargin = 8;
constexpr int kPadding = 12;
constexpr int kCaptionHeight = 24;
constexpr int kEditHeight = 24;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 26;
constexpr int kGap = 8;
constexpr int kLabelWidth = 80;
constexpr int kMaxPromptLines = 12;

constexpr uint32_t kBorder = 0xFF707070u;
constexpr uint32_t kText = 0xFF000000u;
constexpr uint32_t kCaptionText = 0xFFFFFFFFu;
constexpr uint32_t kFocus = 0xFF0078D7u;

// Virtual keys the panel handles.
constexpr int kKeyBack = 8;
constexpr int kKeyTab = 9;
constexpr int kKeyReturn = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;
constexpr int kKeyDelete = 46;
constexpr int kKeyV = 86;


// An end past the vector stops at its size, so Paint can pass an unclamped caret.
std::string EncodeAll(const std::vector<uint32_t>& points, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to && i < points.size(); ++i) out += UTF8_EncodePoint(points[i]);
    return out;
}

// The text broken into lines that fit `width`, at blanks where it can.
std::vector<std::string> Wrap(const std::string& text, int width) {
    // Each '\n' paragraph is broken greedily. A line starts as the whole rest, and while it is too
    // wide it is cut back to the last blank, or by one code point when there is no blank. Every
    // line keeps at least one code point, so the loop always advances. Example: "ab cd" where only
    // "ab" fits: to=5 is too wide, the blank at index 2 gives to=2, "ab" is pushed, and the blank
    // is skipped so the next line is "cd". An empty paragraph or a trailing '\n' gives an empty
    // line. Text past kMaxPromptLines lines is dropped.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size() && static_cast<int>(lines.size()) < kMaxPromptLines) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::vector<uint32_t> points = Text_Decode(paragraph);
        size_t from = 0;
        do {
            size_t to = points.size();
            while (to > from + 1 && Text_Width(EncodeAll(points, from, to)) > width) {
                size_t blank = to - 1;
                while (blank > from && points[blank] != ' ') --blank;
                to = blank > from ? blank : to - 1;
            }
            lines.push_back(EncodeAll(points, from, to));
            from = to;
            while (from < points.size() && points[from] == ' ') ++from;
        } while (from < points.size() && static_cast<int>(lines.size()) < kMaxPromptLines);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

// Input has one unlabelled field and Login has two labelled ones, the second hidden. The caret
// starts at the end of the default text, counted in code points. The first button is always the Ok
// outcome, which Enter in a field presses. Question maps Yes and No to Ok and Cancel.
DialogPanel::DialogPanel(const DialogView& view, int screenWidth) : m_view(view) {
    switch (view.kind) {
        case DialogKind::Input:
            m_fields.push_back(Field{"", view.defaultText, Text_Decode(view.defaultText).size(), false, {}});
            m_buttons = {{"OK", DialogOutcome::Ok, {}}, {"Cancel", DialogOutcome::Cancel, {}}};
            break;
        case DialogKind::Login:
            m_fields.push_back(Field{"Username", view.defaultText, Text_Decode(view.defaultText).size(), false, {}});
            m_fields.push_back(
                Field{"Password", view.defaultPassword, Text_Decode(view.defaultPassword).size(), true, {}});
            m_buttons = {{"OK", DialogOutcome::Ok, {}}, {"Cancel", DialogOutcome::Cancel, {}}};
            break;
        case DialogKind::Question:
            m_buttons = {{"Yes", DialogOutcome::Ok, {}}, {"No", DialogOutcome::Cancel, {}}};
            break;
        case DialogKind::Message:
            m_buttons = {{"OK", DialogOutcome::Ok, {}}};
            break;
    }
    Layout(screenWidth);
}

// Covers a panel destroyed while still open. After Close the field texts are already wiped and
// empty.
DialogPanel::~DialogPanel() {
    Dialog_WipeAnswer(&m_answer);
    for (Field& field : m_fields) {
        if (!field.text.empty()) explicit_bzero(field.text.data(), field.text.size());
    }
}

// Width example: a 300 px screen gives min(440, 284) = 284; a 100 px screen gives 84, raised to
// 204. A login shows no prompt. A labelled field starts after an 80 px label column.
void DialogPanel::Layout(int screenWidth) {
    m_width = std::max(std::min(kMaxWidth, screenWidth - 2 * kMargin), 2 * kButtonWidth + 3 * kPadding);
    int inner = m_width - 2 * kPadding;
    int line = Text_LineHeight();
    int y = kCaptionHeight + kPadding;
    if (m_view.kind != DialogKind::Login) {
        m_promptLines = Wrap(m_view.prompt, inner);
        y += static_cast<int>(m_promptLines.size()) * line + kGap;
    }
    for (Field& field : m_fields) {
        int labelWidth = field.label.empty() ? 0 : kLabelWidth;
        field.box = Rect{kPadding + labelWidth, y, inner - labelWidth, kEditHeight};
        y += kEditHeight + kGap;
    }
    y += kGap;
    // Buttons are right-aligned. For width 440 and two buttons, x = 440-12-2*92+8 = 252, so OK
    // spans 252..336 and Cancel 344..428, ending one padding from the edge.
    int x = m_width - kPadding - static_cast<int>(m_buttons.size()) * (kButtonWidth + kGap) + kGap;
    for (Button& button : m_buttons) {
        button.box = Rect{x, y, kButtonWidth, kButtonHeight};
        x += kButtonWidth + kGap;
    }
    m_height = y + kButtonHeight + kPadding;
    // The edit box has the focus first; a dialog without one, its first button.
    m_focus = 0;
}

// Only OK copies the texts, field 0 as text and field 1 as password. Any other outcome leaves them
// empty. Returns true so the key, click and button handlers can return its result directly.
bool DialogPanel::Close(DialogOutcome outcome) {
    m_closed = true;
    m_answer = DialogAnswer{};
    m_answer.outcome = outcome;
    if (outcome == DialogOutcome::Ok && !m_fields.empty()) {
        m_answer.text = m_fields[0].text;
        if (m_fields.size() > 1) m_answer.password = m_fields[1].text;
    }
    // The typed texts live on only in the answer.
    for (Field& field : m_fields) {
        if (!field.text.empty()) explicit_bzero(field.text.data(), field.text.size());
        field.text.clear();
    }
    return true;
}

// The index must name an existing button.
bool DialogPanel::Press(size_t button) { return Close(m_buttons[button].outcome); }

// Only the focused field takes text. Code points below 0x20 are dropped, so pasted tabs and
// newlines vanish. Once the field reaches its limit (1024 for a login or hidden field, 2050
// otherwise), every further point is skipped.
void DialogPanel::Insert(const std::string& utf8) {
    if (m_focus >= static_cast<int>(m_fields.size())) return;
    Field& field = m_fields[static_cast<size_t>(m_focus)];
    std::vector<uint32_t> points = Text_Decode(field.text);
    std::vector<uint32_t> added = Text_Decode(utf8);
    size_t limit = field.hidden || m_view.kind == DialogKind::Login ? kDialogLoginLimit : kDialogAnswerLimit;
    for (uint32_t point : added) {
        if (point < 0x20 || points.size() >= limit) continue;
        points.insert(points.begin() + static_cast<long>(field.caret), point);
        ++field.caret;
    }
    field.text = EncodeAll(points, 0, points.size());
}

// Tab with Shift adds ControlCount()-1, the same as stepping back one. With 2 fields and 2
// buttons, focus 0 goes to (0+3)%4 = 3, the last button. On a button, Left and Right move only
// among the buttons, stopping at the first and last, and all other keys are ignored.
bool DialogPanel::Key(int key, bool shift, bool ctrl) {
    if (m_closed) return true;
    int fields = static_cast<int>(m_fields.size());
    bool inField = m_focus < fields;
    switch (key) {
        case kKeyEscape: return Close(DialogOutcome::Cancel);
        case kKeyReturn:
            // Enter presses the focused button, and from an edit box the default (the first).
            return Press(inField ? 0 : static_cast<size_t>(m_focus - fields));
        case kKeyTab: m_focus = (m_focus + (shift ? ControlCount() - 1 : 1)) % ControlCount(); return false;
        default: break;
    }
    if (!inField) {
        if (key == kKeyLeft) m_focus = std::max(fields, m_focus - 1);
        if (key == kKeyRight) m_focus = std::min(ControlCount() - 1, m_focus + 1);
        return false;
    }
    Field& field = m_fields[static_cast<size_t>(m_focus)];
    std::vector<uint32_t> points = Text_Decode(field.text);
    // The caret is clamped before the edits below index with it.
    field.caret = std::min(field.caret, points.size());
    switch (key) {
        case kKeyBack:
            if (field.caret > 0) points.erase(points.begin() + static_cast<long>(--field.caret));
            break;
        case kKeyDelete:
            if (field.caret < points.size()) points.erase(points.begin() + static_cast<long>(field.caret));
            break;
        case kKeyLeft: field.caret -= field.caret > 0 ? 1 : 0; break;
        case kKeyRight: field.caret += field.caret < points.size() ? 1 : 0; break;
        case kKeyHome: field.caret = 0; break;
        case kKeyEnd: field.caret = points.size(); break;
        // Ctrl+V returns straight after Insert, because Insert has already rewritten field.text.
        // Re-encoding the stale `points` would throw the paste away. A plain V changes nothing
        // here; its letter arrives through Character.
        case kKeyV:
            if (ctrl) {
                Insert(Clipboard_GetText());
                return false;
            }
            break;
        default: break;
    }
    field.text = EncodeAll(points, 0, points.size());
    return false;
}

// Control characters and DEL are dropped here, so keys such as Backspace act only through Key.
bool DialogPanel::Character(uint32_t codePoint) {
    if (m_closed) return true;
    if (codePoint >= 0x20 && codePoint != 0x7F) Insert(UTF8_EncodePoint(codePoint));
    return false;
}

// A click on a field moves the focus there. A click on a button closes the panel with that
// button's outcome. Clicks anywhere else do nothing.
bool DialogPanel::Click(int x, int y) {
    if (m_closed) return true;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].box.Contains(x, y)) m_focus = static_cast<int>(i);
    }
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].box.Contains(x, y)) return Press(i);
    }
    return false;
}

// Draws the frame, the caption bar and the prompt lines, then each field and each button in panel
// coordinates.
void DialogPanel::Paint(TextCanvas* canvas) const {
    canvas->FillRect(0, 0, m_width, m_height, kBackground);
    canvas->FrameRect(0, 0, m_width, m_height, kBorder);
    canvas->FillRect(1, 1, m_width - 2, kCaptionHeight - 1, kCaptionBar);
    int line = Text_LineHeight();
    int textTop = (kCaptionHeight - line) / 2;
    canvas->DrawText(kPadding, textTop, m_view.caption, kCaptionText, kPadding, m_width - kPadding);
    int y = kCaptionHeight + kPadding;
    for (const std::string& text : m_promptLines) {
        canvas->DrawText(kPadding, y, text, kText, kPadding, m_width - kPadding);
        y += line;
    }
    int fields = static_cast<int>(m_fields.size());
    for (int i = 0; i < fields; ++i) {
        const Field& field = m_fields[static_cast<size_t>(i)];
        const Rect& box = field.box;
        int textY = box.y + (box.height - line) / 2;
        if (!field.label.empty()) canvas->DrawText(kPadding, textY, field.label, kText, kPadding, box.x);
        canvas->FillRect(box.x, box.y, box.width, box.height, kEditBox);
        canvas->FrameRect(box.x, box.y, box.width, box.height, i == m_focus ? kFocus : kBorder);
        std::vector<uint32_t> points = Text_Decode(field.text);
        // A hidden field shows one U+2022 bullet per code point, so the caret measure below
        // matches the bullets and not the password.
        std::string shown = field.hidden ? EncodeAll(std::vector<uint32_t>(points.size(), 0x2022), 0, points.size())
                                         : field.text;
        std::vector<uint32_t> shownPoints = Text_Decode(shown);
        // Scroll so the caret stays inside the box.
        int room = box.width - 8;
        std::string before = EncodeAll(shownPoints, 0, field.caret);
        // Example: a 200 px box leaves room 192. If the text before the caret is 250 px wide, the
        // offset is 58, and the caret lands at box.x+4+250-58 = box.x+196, inside the 4 px inset.
        int offset = std::max(0, Text_Width(before) - room);
        canvas->DrawText(box.x + 4 - offset, textY, shown, kText, box.x + 2, box.x + box.width - 2);
        if (i == m_focus) {
            int caretX = box.x + 4 + Text_Width(before) - offset;
            canvas->FillRect(caretX, box.y + 4, 1, box.height - 8, kText);
        }
    }
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const Button& button = m_buttons[i];
        const Rect& box = button.box;
        canvas->FillRect(box.x, box.y, box.width, box.height, kButton);
        // The first button also gets the focus frame while a field has the focus, marking the
        // button Enter will press.
        bool focused = static_cast<int>(i) + fields == m_focus || (i == 0 && m_focus < fields);
        canvas->FrameRect(box.x, box.y, box.width, box.height, focused ? kFocus : kBorder);
        int width = Text_Width(button.label);
        canvas->DrawText(box.x + (box.width - width) / 2, box.y + (box.height - line) / 2, button.label, kText, box.x,
                         box.x + box.width);
    }
}
