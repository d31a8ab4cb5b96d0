// The code-error dialog's conduct: Copy and Clear keep it open, Ignore only
// where offered, and a dialog that cannot be shown answers as dismissed.
#include "platform/error_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop.h"

namespace {

// Stands in for the dialog: each Show call records the text it was given and answers with the next
// scripted press, in order.
struct Script {
    std::vector<ErrorDialogButton> presses;
    std::vector<std::string> shown;
    ErrorDialogShow Show() {
        // The lambda captures this, so the Script has to outlive the ErrorDialog_Conduct call that
        // uses it.
        return [this](const std::string& text, bool) {
            shown.push_back(text);
            ErrorDialogButton press = presses.front();
            presses.erase(presses.begin());
            return press;
        };
    }
};

TEST(ErrorDialog, CopyAndClearKeepTheDialogOpen) {
    Script script{{ErrorDialogButton::Copy, ErrorDialogButton::Clear, ErrorDialogButton::Ignore}, {}};
    EXPECT_EQ(ErrorDialog_Conduct("ERROR\r\nline", true, script.Show()), kErrorDialogIgnore);
    EXPECT_EQ(Clipboard_GetText(), "ERROR\r\nline");
    // Copy puts the text on the clipboard and shows the dialog again; Clear shows it once more
    // with the text " ".
    EXPECT_EQ(script.shown, (std::vector<std::string>{"ERROR\r\nline", "ERROR\r\nline", " "}));
}

TEST(ErrorDialog, IgnoreOnlyWhereOfferedAndAFailedDialogIsDismissed) {
    Script fatal{{ErrorDialogButton::Ignore, ErrorDialogButton::Abort}, {}};
    // Where Ignore is not offered, pressing it only shows the dialog again until Abort.
    EXPECT_EQ(ErrorDialog_Conduct("x", false, fatal.Show()), kErrorDialogAbort);
    EXPECT_EQ(fatal.shown.size(), 2u);
    Script failing{{ErrorDialogButton::Failed}, {}};
    // A dialog that fails answers as Ignore where Ignore is offered, and as Abort where it is not.
    EXPECT_EQ(ErrorDialog_Conduct("x", true, failing.Show()), kErrorDialogIgnore);
    Script failingFatal{{ErrorDialogButton::Failed}, {}};
    EXPECT_EQ(ErrorDialog_Conduct("x", false, failingFatal.Show()), kErrorDialogAbort);
}

}  // namespace
