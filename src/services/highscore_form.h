#pragma once
// The high-score form: the table of the ten best scores drawn over the game
// window, and, when a new score earns a place, the row where the player
// types a name.  The table itself belongs to the high-score module; the form
// is handed its rows and answers the name.
#include <cstdint>
#include <string>
#include <vector>

#include "services/dialog_overlay.h"

struct HighscoreRow {
    std::string name;
    int32_t score = 0;
};

struct HighscoreFormSettings {
    int32_t backColour = 0xF0F0F0;   // script colours (red in the low byte)
    int32_t newColour = 0x0000FF;
    int32_t otherColour = 0x000000;
    bool border = true;
    std::string caption = "Top Ten Players";
    std::string nobody = "<nobody>";
    std::string escape = "press <Escape> to close";
};

// The place (0-based) a new score takes among the rows, ordered best first:
// below every row with an equal or higher score; -1 when it earns none.
int Highscore_PlaceOf(const std::vector<HighscoreRow>& rows, int32_t score);

class HighscorePanel : public OverlayPanel {
public:
    // newScore earns its place (or none); the typed name starts empty.
    HighscorePanel(const std::vector<HighscoreRow>& rows, int32_t newScore, const HighscoreFormSettings& settings,
                   int screenWidth);
    bool Key(int virtualKey, bool shift, bool ctrl) override;
    bool Character(uint32_t codePoint) override;
    bool Click(int x, int y) override;
    bool Closed() const override { return m_closed; }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void Paint(TextCanvas* canvas) const override;

    // The row being typed (-1 when none) and its name so far.
    int Place() const { return m_place; }
    const std::string& Name() const { return m_name; }

private:
    std::vector<HighscoreRow> m_rows;  // with the new row in its place
    HighscoreFormSettings m_settings;
    int m_place = -1;
    std::string m_name;
    bool m_closed = false;
    int m_width = 0;
    int m_height = 0;
};

// Shows the form over the game window until the player closes it (Enter
// or Escape).  True when the new score earned a place; `name` then holds the
// name typed.  Where no window shows it, nothing is asked and the answer is
// false.
bool HighscoreForm_Show(const std::vector<HighscoreRow>& rows, int32_t newScore,
                        const HighscoreFormSettings& settings, std::string* name);
