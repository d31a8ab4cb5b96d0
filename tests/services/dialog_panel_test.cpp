// The in-window dialog's fields, keys, clicks and picture, without a window.
#include "services/dialog_panel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kBack = 8, kTab = 9, kReturn = 13, kEscape = 27, kHome = 36, kLeft = 37, kRight = 39, kDelete = 46;

// The prompt is long enough to wrap, so every test here runs with a prompt of more than one line.
DialogView View(DialogKind kind, const std::string& defaultText = "", const std::string& password = "") {
    DialogView view;
    view.kind = kind;
    view.caption = "Game";
    view.prompt = "What is your name? A prompt long enough to be wrapped onto a second line of the panel.";
    view.defaultText = defaultText;
    view.defaultPassword = password;
    return view;
}

// Feeds one code point per Character call, so characters beyond ASCII such as é or 中 arrive whole.
void Type(DialogPanel* panel, const std::u32string& text) {
    for (char32_t c : text) panel->Character(c);
}

TEST(DialogPanel, TypingEditsTheTextAtTheCaret) {
    // Trace: "ab" plus "cé" gives "abcé"; Backspace leaves "abc"; Home moves the caret to 0; "X中"
    // gives "X中abc" with the caret at 2; Right moves it past "a"; Delete removes "b"; so the field
    // reads "X中ac".
    DialogPanel panel(View(DialogKind::Input, "ab"), 640);
    Type(&panel, U"cé");
    panel.Key(kBack, false, false);
    panel.Key(kHome, false, false);
    Type(&panel, U"X\u4e2d");
    panel.Key(kRight, false, false);
    panel.Key(kDelete, false, false);
    panel.Key(kLeft, false, false);
    panel.Character(7);  // control characters are not typed
    EXPECT_EQ(panel.FieldText(0), "X中ac");
    // Return answers the panel and reports it by returning true; from then the text lives only in
    // Answer().
    EXPECT_TRUE(panel.Key(kReturn, false, false));
    EXPECT_EQ(panel.Answer().outcome, DialogOutcome::Ok);
    EXPECT_EQ(panel.Answer().text, "X中ac");
    EXPECT_EQ(panel.FieldText(0), "") << "the typed text lives on only in the answer";
}

TEST(DialogPanel, LoginTabsToThePasswordAndEscapeCancels) {
    // The default "u" plus the typed "ser" makes the username "user"; Tab then moves focus to
    // field 1, the password.
    DialogPanel login(View(DialogKind::Login, "u", ""), 640);
    Type(&login, U"ser");
    login.Key(kTab, false, false);
    EXPECT_EQ(login.Focus(), 1);
    Type(&login, U"pw");
    EXPECT_TRUE(login.Key(kReturn, false, false));
    EXPECT_EQ(login.Answer().text, "user");
    EXPECT_EQ(login.Answer().password, "pw");

    // Escape cancels with empty text even though the field still held its default "keep".
    DialogPanel cancelled(View(DialogKind::Input, "keep"), 640);
    EXPECT_TRUE(cancelled.Key(kEscape, false, false));
    EXPECT_EQ(cancelled.Answer().outcome, DialogOutcome::Cancel);
    EXPECT_EQ(cancelled.Answer().text, "");
}

TEST(DialogPanel, ClicksPressButtonsAndFocusFields) {
    DialogPanel question(View(DialogKind::Question), 640);
    // Button 1 of a question answers Cancel; a click 20 pixels above and left of it hits no button
    // and returns false.
    DialogPanel::Rect no = question.ButtonRect(1);
    EXPECT_FALSE(question.Click(no.x - 20, no.y - 20));
    EXPECT_TRUE(question.Click(no.x + 2, no.y + 2));
    EXPECT_EQ(question.Answer().outcome, DialogOutcome::Cancel);

    DialogPanel login(View(DialogKind::Login), 640);
    // Clicking an edit field only moves focus to it, so Click returns false because nothing was
    // answered.
    DialogPanel::Rect password = login.FieldRect(1);
    EXPECT_FALSE(login.Click(password.x + 3, password.y + 3));
    EXPECT_EQ(login.Focus(), 1);
    // From the password field Tab moves focus on to a button; Enter presses it, and the Ok outcome
    // shows that this button is OK.
    login.Key(kTab, false, false);
    EXPECT_TRUE(login.Key(kReturn, false, false)) << "Enter on a focused button presses it";
    EXPECT_EQ(login.Answer().outcome, DialogOutcome::Ok);
}

TEST(DialogPanel, PictureHasItsPartsAndHidesThePassword) {
    DialogPanel panel(View(DialogKind::Input, "Bob"), 320);
    // On a 320-wide screen the panel must leave at least 16 pixels, 8 on each side if centred.
    EXPECT_LE(panel.Width(), 320 - 16) << "fits a small screen";
    // The canvas starts filled with 0, so every colour checked below was put there by Paint.
    TextCanvas canvas(panel.Width(), panel.Height(), 0);
    panel.Paint(&canvas);
    EXPECT_EQ(canvas.At(panel.Width() - 4, 6), DialogPanel::kCaptionBar);
    DialogPanel::Rect box = panel.FieldRect(0);
    EXPECT_EQ(canvas.At(box.x + box.width - 4, box.y + box.height / 2), DialogPanel::kEditBox);
    DialogPanel::Rect ok = panel.ButtonRect(0);
    EXPECT_EQ(canvas.At(ok.x + 3, ok.y + 3), DialogPanel::kButton);
    // The checks above need only the shapes' colours; from here on glyphs must be drawn, which
    // needs the font.
    if (!Text_FontAvailable()) GTEST_SKIP() << "no DejaVu Sans here";
    int dark = 0;
    // Counts pixels whose low byte is under 0x80 across the first 38 columns inside the edit box,
    // 2 pixels in from its edges, as the sign that text was drawn there.
    for (int x = box.x + 2; x < box.x + 40; ++x) {
        for (int y = box.y + 2; y < box.y + box.height - 2; ++y) dark += (canvas.At(x, y) & 0xFF) < 0x80 ? 1 : 0;
    }
    EXPECT_GT(dark, 10) << "the default text is drawn in the edit box";

    // Paints a login panel with the given password and returns its pixels, so two whole pictures
    // can be compared.
    auto passwordPixels = [](const char* password) {
        DialogPanel login(View(DialogKind::Login, "me", password), 640);
        TextCanvas picture(login.Width(), login.Height(), 0);
        login.Paint(&picture);
        return picture.Pixels();
    };
    // Equal pictures for two different passwords of length 4, and a different one for length 3,
    // show the password is drawn from its length alone.
    EXPECT_EQ(passwordPixels("abcd"), passwordPixels("wxyz")) << "passwords of one length look alike";
    EXPECT_NE(passwordPixels("abcd"), passwordPixels("abc"));
}

}  // namespace
