#pragma once
// The dialogs drawn inside the game window: a panel with the caption, the
// prompt, an edit box (two for a login, the password hidden) and its buttons,
// drawn over the frame with a Unicode font.  While a dialog is open it has
// the keyboard: keys and typed characters go to it, not to the game.
#include <cstdint>

#include "services/dialogs.h"

class TextCanvas;

// Anything the overlay can show and feed: keys (the desktop's virtual-key
// codes), typed code points and clicks in panel coordinates; each answers
// true once the panel is closed.
class OverlayPanel {
public:
    virtual ~OverlayPanel() = default;
    virtual bool Key(int virtualKey, bool shift, bool ctrl) = 0;
    virtual bool Character(uint32_t codePoint) = 0;
    virtual bool Click(int x, int y) = 0;
    virtual bool Closed() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void Paint(TextCanvas* canvas) const = 0;
};

// True in a run whose window the player can see (not headless, not offscreen).
bool DialogOverlay_Available();

// Opens the asynchronous dialog; its answer goes to Dialog_Complete(view.id).
// False when it cannot be shown.
bool DialogOverlay_OpenAsync(const DialogView& view);
// Closes the asynchronous dialog (it was answered another way, or reset).
void DialogOverlay_CloseAsync();

// Shows a modal dialog and waits for its answer (the game frozen, the window
// kept drawn).  False when it cannot be shown.
bool DialogOverlay_RunModal(const DialogView& view, DialogAnswer* answer);

// Shows any panel modally until it closes.  False when it cannot be shown.
bool DialogOverlay_RunModalPanel(OverlayPanel* panel);

// Draws the open dialog over the frame (the main loop calls this after the
// room is drawn, before the frame is shown).
void DialogOverlay_Draw();

// Shows a picture (0xAARRGGBB words, width x height) centred over the game,
// made smaller to fit the screen, for delayMs with the game frozen; any key
// (stopKey) or click (stopMouse) ends it sooner.  False when it cannot be
// shown.
bool DialogOverlay_ShowPicture(const uint32_t* pixels, int width, int height, int delayMs, bool stopKey,
                               bool stopMouse);

// Tests without a window: the overlay counts as available on a screen of
// this size (0 x 0: back to the real answer).
void DialogOverlay_SetAvailableForTest(int screenWidth, int screenHeight);
