#pragma once
// One in-window dialog: its fields, the focus, the typing, and its picture.
// The panel knows nothing of windows or frames: the overlay feeds it keys,
// characters and clicks in panel coordinates and paints it into a canvas.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_canvas.h"
#include "services/dialog_overlay.h"
#include "services/dialogs.h"

class DialogPanel : public OverlayPanel {
public:
    DialogPanel(const DialogView& view, int screenWidth);
    ~DialogPanel() override;
    DialogPanel(const DialogPanel&) = delete;
    DialogPanel& operator=(const DialogPanel&) = delete;

    // A key pressed (the desktop's virtual-key codes; ctrl when Ctrl is held),
    // a typed code point, a click at panel coordinates.  Each answers true
    // once the dialog is closed; Answer() then holds the outcome.
    bool Key(int virtualKey, bool shift, bool ctrl) override;
    bool Character(uint32_t codePoint) override;
    bool Click(int x, int y) override;
    bool Closed() const override { return m_closed; }
    const DialogAnswer& Answer() const { return m_answer; }

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void Paint(TextCanvas* canvas) const override;

    // For tests: the edit fields' texts and the focused control's index
    // (fields first, then the buttons).
    const std::string& FieldText(size_t field) const { return m_fields[field].text; }
    int Focus() const { return m_focus; }

    // Colours of the parts, open for tests that check a picture.
    static constexpr uint32_t kBackground = 0xFFF0F0F0u;
    static constexpr uint32_t kCaptionBar = 0xFF2B579Au;
    static constexpr uint32_t kEditBox = 0xFFFFFFFFu;
    static constexpr uint32_t kButton = 0xFFE1E1E1u;

    struct Rect {
        int x, y, width, height;
        bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    };
    Rect FieldRect(size_t field) const { return m_fields[field].box; }
    Rect ButtonRect(size_t button) const { return m_buttons[button].box; }

private:
    struct Field {
        std::string label;
        std::string text;      // UTF-8
        size_t caret = 0;      // in code points
        bool hidden = false;   // a password: drawn as bullets
        Rect box{};
    };
    struct Button {
        std::string label;
        DialogOutcome outcome;
        Rect box{};
    };

    void Layout(int screenWidth);
    bool Close(DialogOutcome outcome);
    bool Press(size_t button);
    void Insert(const std::string& utf8);
    int ControlCount() const { return static_cast<int>(m_fields.size() + m_buttons.size()); }

    DialogView m_view;
    std::vector<std::string> m_promptLines;
    std::vector<Field> m_fields;
    std::vector<Button> m_buttons;
    int m_focus = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_closed = false;
    DialogAnswer m_answer;
};
