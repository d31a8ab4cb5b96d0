/*
 * Builds and runs the high-score form. The constructor copies the rows, puts a blank row for the
 * new score at its place and drops the last row, so the table keeps its length, then sizes the
 * panel. Key and Character edit the typed name until Enter or Escape sets the closed flag, which
 * every handler returns. Paint draws the caption, the rows and the footer from that state.
 * HighscoreForm_Show runs the panel modally and hands back the name.
 */
#include "services/highscore_form.h"

#include <algorithm>

#include "foundation/utf8.h"
#include "graphics/graphics.h"
#include "platform/text_canvas.h"

namespace {

constexpr int kMaxWidth = 360;
constexpr int kMargin = 8;
constexpr int kPadding = 14;
constexpr int kRowGap = 4;
constexpr size_t kNameLimit = 256;
constexpr int kKeyBack = 8;
constexpr int kKeyReturn = 13;
constexpr int kKeyEscape = 27;
constexpr uint32_t kBorder = 0xFF707070u;

// Swaps the low and high bytes and adds full alpha, so a script colour with red in the low byte,
// 0x0000FF, becomes the pixel 0xFFFF0000.
uint32_t Pixel(int32_t colour) {
    uint32_t c = static_cast<uint32_t>(colour);
    return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}


}  // namespace

int Highscore_PlaceOf(const std::vector<HighscoreRow>& rows, int32_t score) {
    for (size_t i = 0; i < rows.size(); ++i) {
        // Strict comparison, so a tie goes below the equal rows: rows 100, 80, 50 and score 80
        // give place 2.
        if (rows[i].score < score) return static_cast<int>(i);
    }
    // This includes an empty table, so an empty table never offers a place.
    return -1;
}

HighscorePanel::HighscorePanel(const std::vector<HighscoreRow>& rows, int32_t newScore,
                               const HighscoreFormSettings& settings, int screenWidth)
    : m_rows(rows), m_settings(settings) {
    m_place = Highscore_PlaceOf(m_rows, newScore);
    if (m_place >= 0) {
        m_rows.insert(m_rows.begin() + m_place, HighscoreRow{"", newScore});
        // Drops the old last row, which the insert pushed out of the table.
        m_rows.pop_back();
    }
    // Clamped to at most 360 and at least 120, even on a very narrow screen.
    m_width = std::max(std::min(kMaxWidth, screenWidth - 2 * kMargin), 120);
    int line = Text_LineHeight() + kRowGap;
    // Three lines beyond the rows: the caption, the blank line under it, and the footer.
    m_height = kPadding + line * (static_cast<int>(m_rows.size()) + 3) + kPadding;
}

bool HighscorePanel::Key(int key, bool, bool) {
    if (m_closed) return true;
    if (key == kKeyReturn || key == kKeyEscape) {
        m_closed = true;
        return true;
    }
    if (key == kKeyBack && !m_name.empty()) {
        // Works on code points, so one Backspace removes a whole multi-byte character, not one
        // byte.
        std::vector<uint32_t> points = Text_Decode(m_name);
        points.pop_back();
        m_name.clear();
        for (uint32_t point : points) m_name += UTF8_EncodePoint(point);
    }
    return false;
}

bool HighscorePanel::Character(uint32_t codePoint) {
    if (m_closed) return true;
    // Takes no control characters or DEL, and caps the name at 256 code points.
    if (m_place >= 0 && codePoint >= 0x20 && codePoint != 0x7F && Text_Decode(m_name).size() < kNameLimit) {
        m_name += UTF8_EncodePoint(codePoint);
    }
    return false;
}

bool HighscorePanel::Click(int, int) { return m_closed; }

void HighscorePanel::Paint(TextCanvas* canvas) const {
    canvas->FillRect(0, 0, m_width, m_height, Pixel(m_settings.backColour));
    if (m_settings.border) canvas->FrameRect(0, 0, m_width, m_height, kBorder);
    int line = Text_LineHeight() + kRowGap;
    int right = m_width - kPadding;
    uint32_t other = Pixel(m_settings.otherColour);
    int y = kPadding;
    canvas->DrawText((m_width - Text_Width(m_settings.caption)) / 2, y, m_settings.caption, other, kPadding, right);
    y += 2 * line;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        bool typed = static_cast<int>(i) == m_place;
        uint32_t ink = typed ? Pixel(m_settings.newColour) : other;
        std::string name = typed ? m_name : m_rows[i].name.empty() ? m_settings.nobody : m_rows[i].name;
        std::string score = std::to_string(m_rows[i].score);
        int scoreX = right - Text_Width(score);
        canvas->DrawText(kPadding, y, name, ink, kPadding, scoreX - 8);
        if (typed && !m_closed) {
            // Kept left of the score so the caret never runs into it.
            int caret = std::min(kPadding + Text_Width(m_name), scoreX - 10);
            canvas->FillRect(caret, y + 2, 1, line - kRowGap - 4, ink);
        }
        canvas->DrawText(scoreX, y, score, ink, kPadding, right);
        y += line;
    }
    canvas->DrawText((m_width - Text_Width(m_settings.escape)) / 2, y, m_settings.escape, other, kPadding, right);
}

bool HighscoreForm_Show(const std::vector<HighscoreRow>& rows, int32_t newScore,
                        const HighscoreFormSettings& settings, std::string* name) {
    if (!DialogOverlay_Available()) return false;
    int width = 0, height = 0;
    Graphics::GetScreenSize(&width, &height);
    HighscorePanel panel(rows, newScore, settings, width);
    if (!DialogOverlay_RunModalPanel(&panel)) return false;
    // The name is only passed back when the new score took a row.
    if (panel.Place() < 0) return false;
    *name = panel.Name();
    return true;
}
