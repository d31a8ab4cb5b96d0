// Paths, timelines and triggers: the path geometry against hand-computed
// values, the path and timeline tables, and the three chunks read from games
// made by quillpack, whole and damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/stream.h"
#include "resources/event_table.h"
#include "resources/path.h"
#include "resources/timeline.h"
#include "resources/trigger.h"
#include "script/error_report.h"
#include "wad_test_util.h"

namespace {

// A path of the given kind and closed flag through the points (speed 100).
void Fill(CPath* path, int32_t kind, bool closed, std::initializer_list<std::pair<float, float>> points) {
    // Sets the kind and the closed flag before adding points, each with speed 100.
    path->SetKind(kind);
    path->SetClosed(closed);
    for (const auto& [x, y] : points) path->AddPoint(x, y, 100);
}

TEST(PathGeometry, StraightPathsPassThroughTheirPointsAndClosedOnesReturnToTheFirst) {
    CPath path;
    // Four corners of a 100 x 100 square, closed, so the polyline gains a fifth point back at (0,
    // 0) and measures 4 * 100 = 400.
    Fill(&path, kPathKindStraight, true, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    ASSERT_EQ(path.InternalCount(), 5);
    EXPECT_EQ(path.Internal(4).x, 0);
    EXPECT_EQ(path.Internal(4).y, 0);
    EXPECT_FLOAT_EQ(path.GetLength(), 400);
    struct Case {
        float t, x, y;
    };
    // t is a fraction of the length: 0.125 * 400 = 50 gives (50, 0), and 0.875 * 400 = 350 lies 50
    // along the closing side from (0, 100), giving (0, 50); t of -3 and 7 both land on (0, 0),
    // which is start and end alike here.
    for (const Case& c : {Case{0, 0, 0}, Case{0.125f, 50, 0}, Case{0.5f, 100, 100}, Case{0.875f, 0, 50},
                          Case{1, 0, 0}, Case{-3, 0, 0}, Case{7, 0, 0}}) {
        PathPosition p = path.GetPosition(c.t);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.t;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.t;
    }
    // Opening the path drops the closing side: 4 points and 3 * 100 = 300.
    path.SetClosed(false);
    EXPECT_EQ(path.InternalCount(), 4);
    EXPECT_FLOAT_EQ(path.GetLength(), 300) << "every change recomputes the polyline";
}

TEST(PathGeometry, TheSpeedIsInterpolatedAndAZeroLengthSegmentGivesItsFirstPoint) {
    CPath path;
    path.SetClosed(false);
    path.AddPoint(0, 0, 100);
    path.AddPoint(10, 0, 50);
    // Halfway along (0, 0) to (10, 0) is x 5, and the speed runs linearly from 100 to 50, giving
    // 75.
    PathPosition half = path.GetPosition(0.5f);
    EXPECT_FLOAT_EQ(half.x, 5);
    EXPECT_FLOAT_EQ(half.speed, 75);
    CPath still;
    still.SetClosed(false);
    still.AddPoint(3, 4, 20);
    // Both points coincide, so the path has length 0 and the position gives the first point's
    // speed, 20.
    still.AddPoint(3, 4, 80);
    EXPECT_FLOAT_EQ(still.GetPosition(0.5f).speed, 20) << "length 0: the first point";
    CPath empty;
    EXPECT_FLOAT_EQ(empty.GetPosition(0.5f).speed, 100) << "no points: the origin at speed 100";
}

TEST(PathGeometry, ASmoothOpenPathKeepsItsEndsAndCutsTheCornerThroughTheWeightedMidpoint) {
    CPath path;
    // Three points with one right-angle corner at (100, 0); the smoothed polyline has more points
    // than the input but keeps both ends.
    Fill(&path, kPathKindSmooth, false, {{0, 0}, {100, 0}, {100, 100}});
    ASSERT_GT(path.InternalCount(), 3);
    EXPECT_EQ(path.Internal(0).x, 0);
    EXPECT_EQ(path.Internal(0).y, 0);
    EXPECT_EQ(path.Internal(path.InternalCount() - 1).x, 100);
    EXPECT_EQ(path.Internal(path.InternalCount() - 1).y, 100);
    bool through = false;
    for (int32_t i = 0; i < path.InternalCount(); ++i)
        through |= path.Internal(i).x == 87.5f && path.Internal(i).y == 12.5f;
    // x = (50 + 200 + 100) / 4 = 87.5 and y = (0 + 0 + 50) / 4 = 12.5: the midpoints of both sides
    // with the corner counted twice.
    EXPECT_TRUE(through) << "((50, 0) + 2 (100, 0) + (100, 50)) / 4";
    // Precision 0 leaves only the end points; the corner is never reached.
    path.SetPrecision(0);
    EXPECT_EQ(path.InternalCount(), 2);
    // A precision of 12 is stored as 8.
    path.SetPrecision(12);
    EXPECT_EQ(path.GetPrecision(), 8);
    // A kind of -1 falls back to straight.
    path.SetKind(-1);
    EXPECT_EQ(path.GetKind(), kPathKindStraight);
    // A closed smooth path ends where it began.
    CPath ring;
    Fill(&ring, kPathKindSmooth, true, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const PathInternalPoint& first = ring.Internal(0);
    const PathInternalPoint& last = ring.Internal(ring.InternalCount() - 1);
    EXPECT_EQ(first.x, last.x);
    EXPECT_EQ(first.y, last.y);
}

TEST(PathGeometry, PointEditsAndTransformsAboutTheCentre) {
    CPath path;
    Fill(&path, kPathKindStraight, false, {{0, 0}, {10, 0}});
    // Inserting at 1 gives (0, 0), (5, 5), (10, 0); ChangePoint then moves point 0 to (0, 10).
    path.InsertPoint(1, 5, 5, 50);
    path.InsertPoint(9, 1, 1, 1);  // outside 0..count: nothing
    path.ChangePoint(0, 0, 10, 100);
    ASSERT_EQ(path.GetNumber(), 3);
    EXPECT_EQ(path.GetPoint(1).speed, 50);
    EXPECT_EQ(path.GetPoint(7).x, 0) << "outside: the all-zero point";
    // Reversed: (10, 0), (5, 5), (0, 10); deleting point 1 leaves (10, 0), (0, 10) with centre (5,
    // 5).
    path.Reverse();
    EXPECT_EQ(path.GetPoint(0).x, 10);
    path.DeletePoint(1);
    float cx = 0, cy = 0;
    path.Center(&cx, &cy);
    EXPECT_EQ(cx, 5);
    EXPECT_EQ(cy, 5);
    path.Mirror();  // (10, 0), (0, 10) -> (0, 0), (10, 10)
    EXPECT_EQ(path.GetPoint(0).x, 0);
    path.Flip();    // -> (0, 10), (10, 0)
    EXPECT_EQ(path.GetPoint(0).y, 10);
    // Turning (-5, 5) about the centre gives (5, 5), so the point lands at (10, 10); the other
    // point goes to (0, 0), keeping the centre at (5, 5).
    path.Rotate(90);  // about (5, 5): (0, 10) -> (10, 10)
    EXPECT_NEAR(path.GetPoint(0).x, 10, 1e-4);
    EXPECT_NEAR(path.GetPoint(0).y, 10, 1e-4);
    // x scales by 2 about 5 (offset 5 becomes 10, giving 15) and y by 0 (collapsing to 5).
    path.Rescale(2, 0);
    EXPECT_NEAR(path.GetPoint(0).x, 15, 1e-4);
    EXPECT_NEAR(path.GetPoint(0).y, 5, 1e-4);
    path.Shift(1, 2);
    EXPECT_NEAR(path.GetPoint(0).y, 7, 1e-4);
    // The appended path is read only as it stood before the call, so 2 points become 4 and no
    // more.
    path.Append(&path);
    EXPECT_EQ(path.GetNumber(), 4) << "a path appended to itself doubles once";
}

TEST(PathGeometry, TheStreamFormReadsVersion530Only) {
    CStream stream;
    // A version 530 record: the integer words after the version give kind 1 (smooth), precision 3
    // and 2 points, which are (0, 0) and (40, 0), both at speed 100, so the length is 40.
    stream.WriteInteger(530);
    stream.WriteInteger(1);
    stream.WriteBoolean(false);
    stream.WriteInteger(3);
    stream.WriteInteger(2);
    for (double v : {0.0, 0.0, 100.0, 40.0, 0.0, 100.0}) stream.WriteReal(v);
    // A second record with version 529 follows, for the failing load below.
    stream.WriteInteger(529);
    stream.SetPosition(0);
    CPath path;
    ASSERT_TRUE(path.LoadFromStream(&stream));
    EXPECT_EQ(path.GetKind(), kPathKindSmooth);
    EXPECT_EQ(path.GetPrecision(), 3);
    EXPECT_FLOAT_EQ(path.GetLength(), 40);
    EXPECT_FALSE(path.LoadFromStream(&stream));
    EXPECT_EQ(path.GetNumber(), 2) << "another version changes nothing";
    CStream damaged;
    for (int32_t word : {530, 0, 1, 4, 0x7FFFFFFF}) damaged.WriteInteger(word);
    damaged.WriteReal(1);
    damaged.SetPosition(0);
    // The record claims 0x7FFFFFFF points but the stream holds one real after them.
    EXPECT_FALSE(path.LoadFromStream(&damaged)) << "more points than the stream holds";
}

TEST(PathTable, AddDuplicateAssignAndDelete) {
    // Empties the path table so the first Path_Add returns 0.
    Path_Free();
    int32_t a = Path_Add();
    Path_Data(a)->AddPoint(1, 2, 100);
    int32_t b = Path_Duplicate(a);
    EXPECT_EQ(b, 1);
    EXPECT_STREQ(Path_Name(b), "__newpath1");
    EXPECT_EQ(Path_Data(b)->GetNumber(), 1);
    EXPECT_EQ(Path_Find("__newpath1"), 1);
    // Slot 9 holds no path, so there is nothing to duplicate.
    EXPECT_EQ(Path_Duplicate(9), -1);
    // Cleared first so the last error text can only come from the self-assignment below.
    Error_Report_Reset();
    EXPECT_FALSE(Path_Assign(b, b));
    EXPECT_NE(std::string(Error_Last()).find("ERROR: Can not assign a path to itself!"), std::string::npos);
    EXPECT_TRUE(Path_Delete(a));
    EXPECT_FALSE(Path_Delete(a));
    EXPECT_STREQ(Path_Name(a), "<undefined>");
    // Slot 0 was deleted, yet assigning into it succeeds and copies b's single point, (1, 2).
    EXPECT_TRUE(Path_Assign(a, b)) << "an unused slot gets a new path";
    EXPECT_EQ(Path_Data(a)->GetPoint(0).y, 2);
    // Slots 0 and 1 are in use again, and the next index is 2.
    EXPECT_EQ(Path_Add(), 2) << "slots are never reused";
    Path_Free();
    Error_Report_Reset();
}

TEST(TimelineMoments, LookupsAddAndDelete) {
    CTimeLine timeline;
    // Moments are kept sorted by step, and the second 5 adds nothing: steps 3, 5 and 8 at indices
    // 0, 1 and 2.
    for (int32_t t : {8, 3, 5, 5}) timeline.AddMoment(t);
    ASSERT_EQ(timeline.GetCount(), 3);
    EXPECT_EQ(timeline.GetTime(0), 3);
    EXPECT_EQ(timeline.GetTime(2), 8);
    struct Case {
        double t;
        int32_t next, previous;
    };
    // FindNext gives the first index at or after t and FindPrevious the last at or before it, so t
    // = 5 gives 1 for both; t = 9 gives 3, one past the end, and t = 1 gives -1 for previous.
    for (const Case& c : {Case{5.5, 2, 1}, Case{5, 1, 1}, Case{9, 3, 2}, Case{1, 0, -1}}) {
        EXPECT_EQ(timeline.FindNext(c.t), c.next) << c.t;
        EXPECT_EQ(timeline.FindPrevious(c.t), c.previous) << c.t;
    }
    EXPECT_EQ(timeline.FindTime(5), 1);
    EXPECT_EQ(timeline.FindTime(4), -1);
    CEvent* second = timeline.GetEvent(1);
    CEvent* third = timeline.GetEvent(2);
    // Deletion is by step, not index: step 3 removes index 0 and the later events move down one
    // slot.
    timeline.DeleteMoment(3);
    timeline.DeleteMoment(4);  // none: nothing
    ASSERT_EQ(timeline.GetCount(), 2);
    EXPECT_EQ(timeline.GetEvent(0), second);
    EXPECT_EQ(timeline.GetEvent(1), third);
    EXPECT_EQ(timeline.GetEvent(2), nullptr);
    // The table here gives -1 for an added timeline.
    EXPECT_EQ(TimeLine_Add(), -1);
}

TEST(TriggerRecord, TheStreamFormAndTheEmptyTable) {
    Trigger_FreeAll();
    EXPECT_EQ(Trigger_Find("ev_x"), -1);
    EXPECT_EQ(Trigger_GetName(3), nullptr);
    CStream stream;
    // A version 700 record is not read: the name stays empty and the moment keeps 1.
    stream.WriteInteger(700);
    stream.WriteString("t");
    stream.SetPosition(0);
    CTrigger old(0);
    old.LoadFromStream(&stream);
    EXPECT_STREQ(old.GetName(), "");
    EXPECT_EQ(old.GetMoment(), 1);
    CStream good;
    // A version 800 record: name, condition code, moment, then constant name.
    good.WriteInteger(800);
    good.WriteString("trg_a");
    good.WriteString("return 1;");
    good.WriteInteger(2);
    good.WriteString("ev_a");
    good.SetPosition(0);
    auto* trigger = new CTrigger(4);
    trigger->LoadFromStream(&good);
    // The trigger is handed to the table at slot 4; Trigger_FreeAll below clears it.
    Trigger_Set(4, trigger);
    EXPECT_EQ(Trigger_Find("ev_a"), 4);
    EXPECT_STREQ(Trigger_GetName(4), "trg_a");
    EXPECT_EQ(trigger->GetMoment(), 2);
    // The count is 1 although the only trigger sits at index 4.
    EXPECT_EQ(Trigger_Count(), 1);
    Trigger_FreeAll();
}

// ---- the chunks ---------------------------------------------------------------------

constexpr char kGame[] = R"({"name": "g",
    "paths": [{"name": "pth_a", "smooth": true, "closed": false, "precision": 2, "points": [[0, 0, 50], [10, 0], [10, 10]]},
              {"name": "pth_b", "points": [[1, 1]]}],
    "timelines": [{"name": "tl_a", "moments": [{"step": 7, "code": "a = 7;"}, {"step": 2, "code": "a = 2;"}]}],
    "triggers": [{"name": "trg_a", "condition": "return a > 1;", "moment": 2, "constant": "ev_a"}]})";

// Frees the path, timeline and trigger tables and resets the error report after each test, so
// loads in one test do not leak into the next.
class TimedChunkTest : public WadFixture {
protected:
    void TearDown() override {
        Path_Free();
        TimeLine_Free();
        Trigger_FreeAll();
        Error_Report_Reset();
        WadFixture::TearDown();
    }
    // The file offset of entry `index` of a chunk that is a list.
    uint32_t Entry(const std::vector<uint8_t>& file, const char* id, uint32_t index) {
        size_t chunk = qmtest::FindChunk(file, id);
        EXPECT_NE(chunk, 0u) << id;
        // Reads the 32-bit file offset of entry `index`, stored after 8 + 4 bytes from the chunk's
        // start at 4 bytes per entry.
        return qmtest::GetU32(file, chunk + 8 + 4 + 4 * index);
    }
};

TEST_F(TimedChunkTest, ThePackedResourcesLoadWithTheirNamesAndCompile) {
    for (bool precompile : {false, true}) {
        std::string json = kGame;
        // Inserted just after the opening brace, so the same game also loads in its precompiled
        // form.
        if (precompile) json.insert(1, R"("precompile": true, )");
        ASSERT_TRUE(BothPasses(qmtest::PackBytes(json))) << Wad_LastError();
        ASSERT_EQ(Path_Number(), 2);
        EXPECT_EQ(Path_Find("pth_b"), 1);
        CPath* a = Path_Data(0);
        EXPECT_EQ(a->GetKind(), kPathKindSmooth);
        EXPECT_FALSE(a->GetClosed());
        EXPECT_EQ(a->GetPrecision(), 2);
        EXPECT_EQ(a->GetPoint(0).speed, 50);
        // pth_a's second point, [10, 0], has no speed and reads as 100; pth_b sets no closed flag
        // and loads closed.
        EXPECT_EQ(a->GetPoint(1).speed, 100) << "a point without a speed has 100";
        EXPECT_TRUE(Path_Data(1)->GetClosed());
        ASSERT_EQ(TimeLine_Count(), 1);
        EXPECT_EQ(TimeLine_Find("tl_a"), 0);
        CTimeLine* tl = TimeLine_Data(0);
        ASSERT_EQ(tl->GetCount(), 2);
        // The file lists step 7 before step 2, but the loaded moments run 2, 7.
        EXPECT_EQ(tl->GetTime(0), 2) << "moments in increasing steps";
        ASSERT_TRUE(Trigger_Exists(0));
        EXPECT_EQ(Trigger_Data(0)->GetMoment(), 2);
        EXPECT_STREQ(Trigger_Data(0)->GetConstantName(), "ev_a");
        EXPECT_TRUE(TimeLine_Prepare() && Trigger_Prepare()) << Error_Last();
        EXPECT_NE(tl->GetEvent(1)->Code(), nullptr);
        EXPECT_NE(Trigger_Data(0)->GetCode(), nullptr);
        EXPECT_TRUE(TimeLine_Delete(0));
        EXPECT_FALSE(TimeLine_Delete(0));
        EXPECT_EQ(TimeLine_Find("tl_a"), -1);
        EXPECT_STREQ(TimeLine_GetName(0), "<undefined>");
        EXPECT_EQ(TimeLine_Count(), 1) << "a deleted timeline's slot stays, so later indices keep theirs";
        // Frees the loaded game so the next loop pass starts from empty tables.
        Wad_Free();
    }
}

TEST_F(TimedChunkTest, ADamagedEntryFailsTheLoadWithItsReason) {
    std::vector<uint8_t> good = qmtest::PackBytes(kGame);
    struct Case {
        const char* name;
        const char* chunk;
        uint32_t word;  // byte offset in the first entry
        uint32_t value;
        const char* reason;
    };
    const Case cases[] = {
        {"too many points", "PATH", 16, 0x10000000u, "the points of path pth_a run past the PATH chunk"},
        {"too many moments", "TMLN", 4, 0x0FFFFFFFu, "the moments of timeline tl_a run past the TMLN chunk"},
        {"moments out of order", "TMLN", 16, 1, "the moments of timeline tl_a are not in increasing order"},
        {"a bad action list", "TMLN", 12, 0x7FFFFFF0u, "action list lies outside the file"},
        {"a path name outside", "PATH", 0, 0x7FFFFFF0u, "a path's name lies outside the file"},
        {"an unknown trigger moment", "TRGR", 8, 9, "trigger trg_a is checked at an unknown moment 9"},
        {"a condition outside", "TRGR", 4, 0x7FFFFFF0u, "the condition of trigger trg_a lies outside the file"},
    };
    for (const Case& c : cases) {
        // Each case patches one 32-bit word of a fresh copy, at the first entry of the named chunk
        // plus the case's byte offset.
        std::vector<uint8_t> bad = good;
        qmtest::SetU32(bad, Entry(bad, c.chunk, 0) + c.word, c.value);
        // Cleared so the reason checked below comes from this load alone.
        Wad_ClearError();
        EXPECT_FALSE(BothPasses(bad)) << c.name;
        EXPECT_NE(std::string(Wad_LastError()).find(c.reason), std::string::npos) << c.name << ": " << Wad_LastError();
        Wad_Free();
    }
}

}  // namespace
