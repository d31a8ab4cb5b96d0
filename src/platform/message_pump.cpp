/*
 * Drains SDL's event queue and turns each event into WindowMessage values for the registered
 * window procedure. An optional filter may swallow a message first. Keys give a KeyDown or KeyUp,
 * and on a press also a control character. Text input is decoded from UTF-8 into UTF-16 units,
 * each sent as its own Char. Mouse buttons are renumbered and wheel steps scaled to notches of
 * 120. The procedure and filter are file-level pointers set by the two setters and read on every
 * Send. A Quit event ends the pass, and later events stay queued for the next pass.
 */
#include "platform/message_pump.h"

#include <SDL2/SDL.h>

#include "platform/keys.h"
#include "platform/window.h"

namespace {

constexpr int kWheelNotch = 120;   // one notch of the wheel, as the game counts it
constexpr int kGameButtonLeft = 1;
constexpr int kGameButtonRight = 2;
constexpr int kGameButtonMiddle = 3;

WindowProcedure g_procedure = nullptr;
MessageFilter g_filter = nullptr;

void Send(const WindowMessage& message) {
    // A filter answering true consumes the message, so the procedure never sees it; either pointer
    // may be null.
    if (g_filter != nullptr && g_filter(message)) return;
    if (g_procedure != nullptr) g_procedure(message);
}

WindowMessage Blank(WindowMessageKind kind) {
    // Value-initialised, so the fields a kind does not use read as zero.
    WindowMessage message{};
    message.kind = kind;
    return message;
}

uint32_t ModifiersOf(Uint16 mod) {
    uint32_t bits = 0;
    if ((mod & KMOD_SHIFT) != 0) bits |= kModShift;
    if ((mod & KMOD_ALT) != 0) bits |= kModAlt;
    if ((mod & KMOD_CTRL) != 0) bits |= kModCtrl;
    return bits;
}

// SDL numbers the buttons left, middle, right; the game left, right, middle.
int GameButton(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return kGameButtonLeft;
        case SDL_BUTTON_RIGHT: return kGameButtonRight;
        case SDL_BUTTON_MIDDLE: return kGameButtonMiddle;
        default: return 0;
    }
}

void SendChar(uint16_t unit) {
    WindowMessage message = Blank(WindowMessageKind::Char);
    message.character = unit;
    Send(message);
}

void TranslateKey(const SDL_KeyboardEvent& event) {
    bool down = event.type == SDL_KEYDOWN;
    VirtualKeyCode vk = Keys_ToVirtualKey(event.keysym);
    // A key with no virtual-key code sends no key message but may still yield a control character.
    if (vk.code != VK_NONE) {
        WindowMessage message = Blank(down ? WindowMessageKind::KeyDown : WindowMessageKind::KeyUp);
        message.key = vk.code;
        message.extended = vk.extended;
        message.repeat = event.repeat != 0;
        message.modifiers = ModifiersOf(event.keysym.mod);
        Send(message);
    }
    // The desktop platform turns these keys into characters of their own.
    int control = down ? Keys_ControlCharacter(event.keysym) : 0;
    if (control != 0) SendChar(static_cast<uint16_t>(control));
}

// Length of the UTF-8 sequence that a lead byte begins; 0 for a byte that
// cannot begin one.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // Continuation bytes 0x80..0xBF and leads from 0xF8 up begin no sequence.
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return lead < 0xF8 ? 4 : 0;
}

void SendCodePoint(uint32_t code) {
    if (code < 0x10000) {
        SendChar(static_cast<uint16_t>(code));
        return;
    }
    // Above the BMP a surrogate pair is sent: U+1F600 gives 0xF600, so the high unit is 0xD800 +
    // 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
    code -= 0x10000;
    SendChar(static_cast<uint16_t>(0xD800 + (code >> 10)));
    SendChar(static_cast<uint16_t>(0xDC00 + (code & 0x3FF)));
}

// Text arrives as UTF-8; the game takes UTF-16 units one at a time.  A
// malformed byte is dropped.
void TranslateText(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        int length = SequenceLength(*p);
        // Keeps the lead byte's payload bits: 0x7F >> 2 = 0x1F keeps five bits of a two-byte lead,
        // >> 3 keeps four, and >> 4 keeps three.
        uint32_t code = length == 1 ? *p : (*p & (0x7Fu >> length));
        int i = 1;
        // Stops at the first byte that is not a continuation; the terminating NUL also stops it,
        // so a cut-off sequence never reads past the string.
        for (; i < length && (p[i] & 0xC0) == 0x80; ++i) code = (code << 6) | (p[i] & 0x3F);
        // Only the bad lead is skipped, so the bytes after it are tried again as leads.
        if (length == 0 || i < length) {
            ++p;
            continue;
        }
        SendCodePoint(code);
        p += length;
    }
}

void TranslateButton(const SDL_MouseButtonEvent& event) {
    int button = GameButton(event.button);
    // Other buttons, such as X1 and X2, map to 0 and are dropped.
    if (button == 0) return;
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    WindowMessage message = Blank(down ? WindowMessageKind::MouseDown : WindowMessageKind::MouseUp);
    message.button = button;
    message.x = event.x;
    message.y = event.y;
    Send(message);
}

void TranslateWheel(const SDL_MouseWheelEvent& event) {
    // Negating a flipped wheel gives the same sign for the same physical motion; two notches up
    // give a delta of 240.
    int notches = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
    if (notches == 0) return;
    WindowMessage message = Blank(WindowMessageKind::MouseWheel);
    message.delta = notches * kWheelNotch;
    // Position and modifiers come from SDL's current state rather than from the event.
    SDL_GetMouseState(&message.x, &message.y);
    message.modifiers = ModifiersOf(static_cast<Uint16>(SDL_GetModState()));
    Send(message);
}

void TranslateMotion(const SDL_MouseMotionEvent& event) {
    WindowMessage message = Blank(WindowMessageKind::MouseMove);
    message.x = event.x;
    message.y = event.y;
    Send(message);
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: Send(Blank(WindowMessageKind::SetFocus)); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Losing focus sends KillFocus, then Deactivate.
            Send(Blank(WindowMessageKind::KillFocus));
            Send(Blank(WindowMessageKind::Deactivate));
            break;
        case SDL_WINDOWEVENT_CLOSE: Send(Blank(WindowMessageKind::Close)); break;
        default: break;
    }
}

// Answers false for the Quit message, which ends the pass.
bool Translate(const SDL_Event& event) {
    switch (event.type) {
        // Quit reaches the procedure before the pass returns false.
        case SDL_QUIT: Send(Blank(WindowMessageKind::Quit)); return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP: TranslateKey(event.key); break;
        case SDL_TEXTINPUT: TranslateText(event.text.text); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: TranslateButton(event.button); break;
        case SDL_MOUSEWHEEL: TranslateWheel(event.wheel); break;
        case SDL_MOUSEMOTION: TranslateMotion(event.motion); break;
        case SDL_WINDOWEVENT: TranslateWindowEvent(event.window); break;
        default: break;
    }
    return true;
}

}  // namespace

void Platform_SetWindowProcedure(WindowProcedure procedure) { g_procedure = procedure; }

void Platform_SetMessageFilter(MessageFilter filter) { g_filter = filter; }

bool Platform_ProcessMessages() {
    // With SDL's event subsystem not started there is nothing to poll, and the pass reports no
    // Quit.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return true;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (!Translate(event)) return false;
    }
    return true;
}

void Platform_PostQuit() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_Event event{};
    // The pushed event passes through Translate like a real SDL_QUIT, so the next
    // Platform_ProcessMessages sends Quit and returns false.
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}
