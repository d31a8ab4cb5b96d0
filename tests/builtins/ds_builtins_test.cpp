// The ds_* built-ins run end to end: each case is QSL in the create event of
// a game packed by quillpack and run by the runtime, printing through p(),
// a script that writes "> " and the value.  Beside them, in-process calls
// check what only the system's own code can put into a structure (cells
// marked by JSON decoding as nested maps and lists).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/function_ds.h"
#include "foundation/ds_list.h"
#include "foundation/ds_map.h"
#include "foundation/ds_table.h"
#include "foundation/ds_value.h"
#include "script/error_report.h"
#include "support/builtin_call.h"
#include "support/test_support.h"

namespace {

// Runs `code` at the creation of the one instance of the game; the run's output.
std::string RunCode(const std::string& code) {
    // The create event runs the code and then game_end; the script p prints through
    // show_debug_message, and a non-zero exit fails the test.
    const std::string json = R"({"name": "ds",
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"}],
      "objects": [{"name": "obj_main", "events": [{"type": "create", "code": ")" +
                             qmtest::JsonEscape(code + " game_end();") + R"("}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_main"}]}]})";
    qmtest::RunResult run = qmtest::PackAndRun(json);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

// name becomes the test's name; expected is compared with qmtest::GameLines of the run's output.
struct Case {
    const char* name;
    const char* code;
    std::vector<std::string> expected;
};

const Case kCases[] = {
    {"ids_are_reused_lowest_first_and_kinds_are_independent",
     "p(ds_list_create()); p(ds_list_create()); ds_list_destroy(0); p(ds_list_create()); p(ds_list_create());"
     "p(ds_stack_create()); p(ds_map_create()); repeat (99) last = ds_map_create(); p(last);"
     "repeat (20) g = ds_grid_create(1, 1); p(g); p(ds_grid_width(19));"
     "p(ds_list_size(1.5)); ds_list_add(2, 'x'); p(ds_list_find_value(2.5, 0));",
     {"0", "1", "0", "2", "0", "0", "99", "19", "1", "0", "x"}},
    {"stacks_queues_and_priorities_answer_their_ends",
     "s = ds_stack_create(); p(ds_stack_pop(s)); ds_stack_push(s, 1); ds_stack_push(s, 'two'); p(ds_stack_top(s));"
     "p(ds_stack_pop(s)); p(ds_stack_size(s)); p(ds_stack_empty(s));"
     "q = ds_queue_create(); ds_queue_enqueue(q, 'a'); ds_queue_enqueue(q, 'b'); ds_queue_enqueue(q, 3);"
     "p(ds_queue_head(q)); p(ds_queue_tail(q)); p(ds_queue_dequeue(q)); p(ds_queue_size(q));"
     "r = ds_priority_create(); ds_priority_add(r, 'low', 1); ds_priority_add(r, 'high', 9); ds_priority_add(r, 'mid', 5);"
     "p(ds_priority_find_max(r)); p(ds_priority_delete_min(r)); ds_priority_change_priority(r, 'mid', 10);"
     "p(ds_priority_delete_max(r)); p(ds_priority_find_priority(r, 'high')); p(ds_priority_size(r));",
     {"0", "two", "two", "1", "0", "a", "3", "a", "2", "high", "low", "mid", "9", "1"}},
    {"lists_insert_find_sort_and_copy",
     "l = ds_list_create(); ds_list_add(l, 3); ds_list_add(l, 1); ds_list_insert(l, 1, 'b'); ds_list_add(l, 2);"
     "p(ds_list_find_index(l, 'b')); p(ds_list_find_index(l, 7)); p(ds_list_find_value(l, 9));"
     "ds_list_delete(l, 1); ds_list_sort(l, true); p(ds_list_find_value(l, 0)); p(ds_list_find_value(l, 2));"
     "ds_list_sort(l, 0.4); p(ds_list_find_value(l, 0)); ds_list_replace(l, 0, 'z'); m = ds_list_create();"
     "ds_list_copy(m, l); ds_list_clear(l); p(ds_list_empty(l)); p(ds_list_find_value(m, 0)); p(ds_list_size(m));"
     "ds_list_shuffle(m); p(ds_list_find_index(m, 'z') >= 0);",
     {"1", "-1", "0", "1", "3", "3", "1", "z", "3", "1"}},
    {"maps_add_replace_and_walk_their_keys",
     "m = ds_map_create(); p(ds_map_add(m, 'k', 1)); p(ds_map_add(m, 'k', 2)); p(ds_map_find_value(m, 'k'));"
     "p(ds_map_replace(m, 'n', 5)); p(ds_map_replace(m, 'n', 6)); p(ds_map_find_value(m, 'n'));"
     "p(ds_map_find_value(m, 'none')); p(ds_map_exists(m, 'n')); p(ds_map_size(m));"
     "k = ds_map_find_first(m); n = 0; while (is_string(k)) { n += 1; k = ds_map_find_next(m, k); } p(n);"
     "p(ds_map_find_previous(m, ds_map_find_first(m))); p(ds_map_find_next(m, ds_map_find_last(m)));"
     "ds_map_delete(m, 'k'); p(ds_map_exists(m, 'k')); p(ds_map_find_first(m));",
     {"1", "0", "1", "0", "1", "6", "0", "1", "2", "2", "0", "0", "0", "n"}},
    {"grids_set_regions_disks_and_statistics",
     "g = ds_grid_create(4, 3); ds_grid_clear(g, 1); ds_grid_set_region(g, 3, 2, 1, 1, 5);"
     "p(ds_grid_get_sum(g, 0, 0, 3, 2)); p(ds_grid_get_max(g, 0, 0, 3, 2)); p(ds_grid_get_mean(g, 1, 1, 2, 1));"
     "ds_grid_add(g, 0, 0, 2); ds_grid_multiply(g, 0, 0, 10); p(ds_grid_get(g, 0, 0));"
     "ds_grid_add_region(g, 0, 0, 0, 2, 1); p(ds_grid_get(g, 0, 2)); ds_grid_multiply_region(g, 0, 2, 0, 2, 3);"
     "p(ds_grid_get(g, 0, 2)); ds_grid_set_disk(g, 0, 0, 1, 7); p(ds_grid_get(g, 1, 0)); p(ds_grid_get(g, 1, 1));"
     "p(ds_grid_get_disk_sum(g, 0, 0, 1)); p(ds_grid_value_exists(g, 0, 0, 3, 2, 5));"
     "p(ds_grid_value_x(g, 0, 0, 3, 2, 5)); p(ds_grid_value_y(g, 0, 0, 3, 2, 5));"
     "p(ds_grid_value_disk_exists(g, 3, 2, 0.5, 1)); h = ds_grid_create(2, 2); ds_grid_set_grid_region(h, g, 1, 1, 2, 2, 0, 0);"
     "p(ds_grid_get(h, 0, 0)); p(ds_grid_get(h, 1, 1)); ds_grid_add_grid_region(h, h, 0, 0, 0, 0, 1, 1);"
     "p(ds_grid_get(h, 1, 1)); ds_grid_resize(h, 3, 1); p(ds_grid_height(h)); p(ds_grid_get(h, 2, 0));"
     "ds_grid_set(h, 3, 0, 1); p(ds_grid_get(h, 5, 5)); ds_grid_copy(h, g); p(ds_grid_width(h));",
     {"36", "5", "5", "30", "2", "6", "7", "5", "21", "1", "1", "1", "0", "5", "5", "10", "1", "0", "0", "4"}},
    {"string_forms_are_byte_exact_and_read_back",
     "l = ds_list_create(); ds_list_add(l, 1); ds_list_add(l, 'a'); w = ds_list_write(l); p(w);"
     "k = ds_list_create(); ds_list_read(k, w); p(ds_list_find_value(k, 1)); p(ds_list_write(k) == w);"
     "m = ds_map_create(); ds_map_add(m, 'a', 1); p(ds_map_write(m)); n = ds_map_create(); ds_map_read(n, ds_map_write(m));"
     "p(ds_map_find_value(n, 'a')); s = ds_stack_create(); ds_stack_push(s, 2); t = ds_stack_create();"
     "ds_stack_read(t, ds_stack_write(s)); p(ds_stack_pop(t)); q = ds_queue_create(); ds_queue_enqueue(q, 'x');"
     "r = ds_queue_create(); ds_queue_read(r, ds_queue_write(q)); p(ds_queue_head(r));"
     "u = ds_priority_create(); ds_priority_add(u, 'v', 4); v = ds_priority_create();"
     "ds_priority_read(v, ds_priority_write(u)); p(ds_priority_find_priority(v, 'v'));"
     "g = ds_grid_create(1, 2); ds_grid_set(g, 0, 1, 'c'); p(ds_grid_write(g)); h = ds_grid_create(5, 5);"
     "ds_grid_read(h, ds_grid_write(g)); p(ds_grid_height(h)); p(ds_grid_get(h, 0, 1));"
     "ds_list_read(k, 12); ds_list_read(k, 'damaged'); ds_map_read(n, 7); ds_grid_read(h, 'FFFF');"
     "p(ds_list_size(k)); p(ds_map_size(n)); p(ds_grid_width(h));",
     {"2D01000002000000" "00000000000000000000F03F00000000" "01000000000000000000000001000000" "61",
      "a", "1", "1:61:3FF0", "1", "2", "x", "4",
      "59020000010000000200000000000000000000000000000000000000" "01000000000000000000000001000000" "63",
      "2", "c", "2", "1", "1"}},
    {"bad_ids_report_and_change_nothing",
     "l = ds_list_create(); ds_list_destroy(l); ds_list_destroy(l); p(ds_list_size(l)); ds_list_add(-1, 1);"
     "m = ds_map_create(); ds_map_copy(m, 40); p(ds_map_find_value(m, 'missing')); p(ds_grid_get(3, 0, 0));"
     "p(ds_stack_pop(99)); ds_set_precision(0.5); x = ds_list_create(); ds_list_add(x, 1); p(ds_list_find_index(x, 1.3));",
     {"0", "0", "0", "0", "0"}},
};

class DsGame : public ::testing::TestWithParam<Case> {};

TEST_P(DsGame, PrintsItsLines) {
    const Case& c = GetParam();
    const std::string output = RunCode(c.code);
    EXPECT_EQ(qmtest::GameLines(output), c.expected) << output;
}

// The case's name becomes the test name, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Cases, DsGame, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

int32_t Count(const std::string& text, const std::string& part) {
    int32_t n = 0;
    // Each search starts one past the previous match, so overlapping matches are counted as well.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(DsGameMessages, BadIdsAndGridCellsAreReported) {
    const std::string output = RunCode(
        "l = ds_list_create(); ds_list_destroy(l); ds_list_destroy(l); ds_map_size(3); ds_grid_destroy(0);"
        "g = ds_grid_create(2, 2); ds_grid_set(g, 5, 1, 1); ds_grid_get(g, -1, 0);");
    // Three bad ids: the second destroy, map 3 and grid 0, which does not exist yet; each is
    // counted twice.
    EXPECT_EQ(Count(output, "Data structure with index does not exist."), 3 * 2) << output;  // dialog text and log
    EXPECT_EQ(Count(output, "Grid 0, index out of bounds writing [5,1] - size is [2,2]"), 1) << output;
    EXPECT_EQ(Count(output, "Grid 0, index out of bounds reading [-1,0] - size is [2,2]"), 1) << output;
}

// Grid sizes come from scripts: one that no grid can have is refused with a
// message (create answers -1, resize leaves the grid), never tried.
TEST(DsGameMessages, GridSizesThatCannotBeAreRefused) {
    const std::string output = RunCode(
        "p(ds_grid_create(100000, 100000)); p(ds_grid_create(-3, 4)); p(ds_grid_create(sqrt(-1), 2));"
        "p(ds_grid_create(10000000000000000000000, 0)); p(ds_grid_create(0, 40000000));"
        "g = ds_grid_create(3, 2); ds_grid_set(g, 2, 1, 'kept'); ds_grid_resize(g, 70000, 70000);"
        "ds_grid_resize(g, 5, -1); p(ds_grid_width(g)); p(ds_grid_height(g)); p(ds_grid_get(g, 2, 1));"
        "p(ds_grid_width(ds_grid_create(0, 1000)));");
    const std::vector<std::string> lines = qmtest::GameLines(output);
    // Five refused creates answer -1; the 3 x 2 grid survives both refused resizes with its cell
    // kept, and a 0 x 1000 grid is made with width 0.
    EXPECT_EQ(lines, (std::vector<std::string>{"-1", "-1", "-1", "-1", "-1", "3", "2", "kept", "0"})) << output;
    EXPECT_EQ(Count(output, "ds_grid_create: a grid cannot be 100000 x 100000 cells"), 2) << output;
    EXPECT_EQ(Count(output, "ds_grid_resize: a grid cannot be 5 x -1 cells"), 2) << output;
}

// ---- in-process: what JSON decoding leaves in structures ---------------------------------

class DsMarks : public ::testing::Test {
protected:
    void SetUp() override {
        // Entering happens once, through the static, and the value kept from it must exceed 100.
        static const int32_t entered = qmtest::EnterBuiltins(InitDSFunctions);
        ASSERT_GT(entered, 100);
        Error_SetOptions(false, false);
        // All structures are destroyed before and after each test, so ids start at 0, which
        // TheTablesGrowPastTheirFirstSlots relies on.
        DsTables_DestroyAll();
    }
    void TearDown() override {
        DsTables_DestroyAll();
        Error_Report_Reset();
        // The error options are put back to (true, false) after each test.
        Error_SetOptions(true, false);
    }
};

TEST_F(DsMarks, NestedStructureIdsComeOutAsPlainReals) {
    // A map holding a nested map id (bit 31) and a list holding a nested list id (bit 30).
    const int32_t map = static_cast<int32_t>(qmtest::CallBuiltinReal("ds_map_create"));
    const int32_t list = static_cast<int32_t>(qmtest::CallBuiltinReal("ds_list_create"));
    ScriptValue key = ScriptValue_Zero();
    ScriptValue_SetString(&key, "child");
    // The kind field carries the mark, bit 31 for a nested map and bit 30 for a nested list, with
    // the id in real.
    ScriptValue mapMark{static_cast<int32_t>(0x80000000u), nullptr, 7.0};
    ScriptValue listMark{0x40000000, nullptr, 3.0};
    // Stored through the tables directly, since no built-in writes a marked cell.
    DsMaps().Find(map)->Add(&key, &mapMark);
    DsLists().Find(list)->Add(&listMark);
    ScriptValue_Free(&key);

    qmtest::BuiltinResult fromMap = qmtest::CallBuiltin("ds_map_find_value", {map, "child"});
    EXPECT_EQ(fromMap.kind, VALUE_REAL);
    EXPECT_EQ(fromMap.real, 7.0);
    qmtest::BuiltinResult fromList = qmtest::CallBuiltin("ds_list_find_value", {list, 0});
    EXPECT_EQ(fromList.kind, VALUE_REAL);
    EXPECT_EQ(fromList.real, 3.0);
    // The stored cell keeps its mark: the string form is written as it was read.
    EXPECT_EQ(DsLists().Find(list)->GetValue(0)->kind, 0x40000000);
}

TEST_F(DsMarks, TheTablesGrowPastTheirFirstSlots) {
    // Past 16, 32 and more slots: every id stays usable (a table sized for
    // 4-byte slots would write past its end here).
    for (int32_t i = 0; i < 200; ++i) ASSERT_EQ(qmtest::CallBuiltinReal("ds_list_create"), i);
    for (int32_t i = 0; i < 200; ++i) qmtest::CallBuiltin("ds_list_add", {i, i * 2});
    // List 199 was given 199 * 2 = 398.
    EXPECT_EQ(qmtest::CallBuiltinReal("ds_list_find_value", {199, 0}), 398);
    EXPECT_GE(DsLists().Capacity(), 200);
}

}  // namespace

namespace {

TEST_F(DsMarks, ConveniencesFillStructuresAsScriptsWould) {
    // These helpers fill structures from C++ without going through the built-ins; the reads then
    // go through the built-ins.
    const int32_t map = Ds_MapCreate();
    Ds_MapAddReal(map, "status", 200);
    Ds_MapAddString(map, "url", "http://example.invalid/");
    Ds_MapAddReal(map, "status", 404);  // an existing key keeps its value, as ds_map_add does
    EXPECT_EQ(qmtest::CallBuiltinReal("ds_map_find_value", {map, "status"}), 200);
    EXPECT_EQ(qmtest::CallBuiltinText("ds_map_find_value", {map, "url"}), "http://example.invalid/");
    const int32_t list = Ds_ListCreate();
    Ds_ListAddReal(list, 3);
    Ds_ListAddString(list, "three");
    EXPECT_EQ(qmtest::CallBuiltinText("ds_list_write", {list}),
              "2D01000002000000" "00000000000000000000084000000000" "01000000000000000000000005000000" "7468726565");
    // list + 5 was never created, so the add is reported and no list with that id appears.
    Ds_ListAddReal(list + 5, 1);  // no such list: reported, nothing made
    EXPECT_FALSE(DsLists().Exists(list + 5));
}

}  // namespace
