// The high-score form: where a new score goes, the typed name, and the
// picture with the new row in its own colour.
#include "services/highscore_form.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/text_canvas.h"

namespace {

// Ten rows with only three filled and the rest empty with score 0, so placing a score is tested
// against ties (Bob and Cy at 500) and a 0 last row.
std::vector<HighscoreRow> Table() {
    std::vector<HighscoreRow> rows(10, HighscoreRow{"", 0});
    rows[0] = {"Ann", 900};
    rows[1] = {"Bob", 500};
    rows[2] = {"Cy", 500};
    return rows;
}

TEST(HighscoreForm, ANewScoreGoesBelowEqualOnes) {
    EXPECT_EQ(Highscore_PlaceOf(Table(), 1000), 0);
    // 500 ties Bob and Cy and goes below both to place 3; a score of 1 also reaches place 3, the
    // first 0 row, while 0 only ties the last row.
    EXPECT_EQ(Highscore_PlaceOf(Table(), 500), 3);
    EXPECT_EQ(Highscore_PlaceOf(Table(), 1), 3);
    EXPECT_EQ(Highscore_PlaceOf(Table(), 0), -1) << "equal to the last row earns nothing";
}

TEST(HighscoreForm, ThePlayerTypesTheNameOfTheNewRow) {
    HighscorePanel panel(Table(), 600, HighscoreFormSettings{}, 640);
    // 600 lies between Ann's 900 and Bob's 500.
    EXPECT_EQ(panel.Place(), 1);
    for (char32_t c : std::u32string(U"Zoëx")) panel.Character(c);
    // Key 8 removes the typed "x" and character 9 is refused, leaving "Zoë", its non-ASCII letter
    // kept.
    panel.Key(8, false, false);
    panel.Character(9);  // not a name character
    EXPECT_FALSE(panel.Closed());
    EXPECT_TRUE(panel.Key(13, false, false));
    EXPECT_EQ(panel.Name(), "Zoë");

    // A score of 0 earns no place, so typing is ignored, yet key 27 still closes the form.
    HighscorePanel none(Table(), 0, HighscoreFormSettings{}, 640);
    EXPECT_EQ(none.Place(), -1);
    none.Character('a');
    EXPECT_EQ(none.Name(), "");
    EXPECT_TRUE(none.Key(27, false, false));
}

TEST(HighscoreForm, TheNewRowIsDrawnInItsOwnColour) {
    if (!Text_FontAvailable()) GTEST_SKIP() << "no DejaVu Sans here";
    HighscoreFormSettings settings;
    settings.newColour = 0x0000FF;  // red
    HighscorePanel panel(Table(), 600, settings, 640);
    for (char32_t c : std::u32string(U"Max")) panel.Character(c);
    TextCanvas canvas(panel.Width(), panel.Height(), 0);
    panel.Paint(&canvas);
    EXPECT_EQ(canvas.At(2, 2), 0xFFF0F0F0u);
    // Red pixels lie only on the new row (the second of the table).
    int line = Text_LineHeight() + 4;
    // With a text height of 15, each line step is 19 and rowTop is 14 + 3 × 19 = 71, the top of
    // the second table row.
    int rowTop = 14 + 2 * line + line;
    int red = 0, redElsewhere = 0;
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            uint32_t p = canvas.At(x, y);
            bool isRed = (p >> 16 & 0xFF) > 0xC0 && (p >> 8 & 0xFF) < 0x80;
            if (!isRed) continue;
            (y >= rowTop && y < rowTop + line ? red : redElsewhere) += 1;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_EQ(redElsewhere, 0);
}

}  // namespace
