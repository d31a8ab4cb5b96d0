// The preparation sequence in the test process: its console lines in order,
// the loading percentage each step runs at, and stopping at a failing step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/object.h"
#include "resources/prepare.h"
#include "resources/script.h"
#include "script/error_report.h"
#include "wad_test_util.h"

namespace {

// Loading-bar percentages read by the installed steps, in the order PrepareGame calls them; SetUp
// empties the list so each test sees only its own run.
std::vector<int32_t> g_percentages;
// Result the rooms step reports; one test sets it false to make that step fail, and SetUp sets it
// back to true.
bool g_roomsSucceed = true;

// Installed as the constants and timelines steps: it samples the global loading bar at the moment
// the step runs and always succeeds.
bool RecordPercentage() {
    g_percentages.push_back(g_LoadingBar.percentage);
    return true;
}
// Records its percentage like the other steps, then succeeds or fails as g_roomsSucceed says.
bool Rooms() {
    RecordPercentage();
    return g_roomsSucceed;
}

class PrepareTest : public WadFixture {
protected:
    void SetUp() override {
        g_percentages.clear();
        g_roomsSucceed = true;
        Error_SetOptions(false, false);
    }
    void TearDown() override {
        // Removes the installed steps so no later test calls into these functions through the step
        // table.
        for (PrepareStepKind kind : {PREPARE_CONSTANTS, PREPARE_TIMELINES, PREPARE_ROOMS})
            Prepare_SetStep(kind, nullptr);
        // Puts back the error options that SetUp changed.
        Error_SetOptions(true, false);
        Error_Report_Reset();
        Script_Free();
        Object_FreeAll();
        WadFixture::TearDown();
    }
    std::string Prepare(const std::string& json, bool* ok) {
        EXPECT_TRUE(BothPasses(qmtest::PackBytes(json))) << Wad_LastError();
        // After the passes: loading the modules installs their own steps.
        Prepare_SetStep(PREPARE_CONSTANTS, RecordPercentage);
        Prepare_SetStep(PREPARE_TIMELINES, RecordPercentage);
        Prepare_SetStep(PREPARE_ROOMS, Rooms);
        // The console writes to standard output; a box without a display to standard error.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        *ok = PrepareGame();
        std::string out = testing::internal::GetCapturedStdout();
        // Standard output comes first, then standard error, so the order checks see that joined
        // text rather than the true interleaving of the two streams.
        return out + testing::internal::GetCapturedStderr();
    }
};

// Each line must be found at or after the end of the previous match: for the log "AB" and the
// lines {"B", "A"}, B is found at 1, `at` becomes 2, and A is then missing. The ASSERT returns
// only from this helper, so the test goes on after a failure.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found + line.size();
    }
}

TEST_F(PrepareTest, StepsRunInOrderAtTheirPercentages) {
    bool ok = false;
    std::string log = Prepare(R"({"name": "g", "scripts": [{"name": "s", "code": "return 1;"}],
        "objects": [{"name": "o", "events": [{"type": "create", "code": "a = 1;"}]}]})", &ok);
    EXPECT_TRUE(ok);
    ExpectInOrder(log, {"Extension_Prepare() \n", "Code_Constant_Prepare() \n", "Script_Prepare() \n",
                        "TimeLine_Prepare() \n", "Object_Prepare() \n", "Preparing 1 objects:\n\tObjects 0: o\n",
                        "Room_Prepare() \n", "Sound_Prepare() \n", "InitGraphics() \n", "Finished PrepareGame() \n"});
    // The three installed steps run in the order constants, timelines, rooms, at 56, 70 and 76
    // percent.
    EXPECT_EQ(g_percentages, (std::vector<int32_t>{56, 70, 76}));
    EXPECT_EQ(g_LoadingBar.percentage, 100);
    EXPECT_NE(Script_Data(0)->GetCode(), nullptr);
}

TEST_F(PrepareTest, AFailingStepShowsItsMessageAndStopsThePreparation) {
    bool ok = true;
    // The script text does not parse, so the scripts step fails.
    std::string log = Prepare(R"({"name": "g", "check_code": false, "scripts": [{"name": "s", "code": "return (;"}]})", &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("Failed to compile the scripts."), std::string::npos) << log;
    EXPECT_EQ(log.find("TimeLine_Prepare()"), std::string::npos) << log;
    // The bar stays where the failing scripts step left it; nothing after it advanced it.
    EXPECT_EQ(g_LoadingBar.percentage, 58);

    // Clears the first run's error report and scripts before the second load.
    Error_Report_Reset();
    Script_Free();
    g_roomsSucceed = false;
    log = Prepare(R"({"name": "g"})", &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("Failed to compile the actions in the objects."), std::string::npos) << log;
    // Sound_Prepare follows the rooms step in a full run, so its absence shows that the run
    // stopped at the failing rooms step.
    EXPECT_EQ(log.find("Sound_Prepare()"), std::string::npos) << log;
}

}  // namespace
