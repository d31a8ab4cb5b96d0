// json_decode and json_encode: the structures a decode builds (read back from
// the ds tables), the text an encode prints, and hostile or broken texts.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <limits>
#include <string>

#include "builtins/function_file.h"
#include "foundation/ds_list.h"
#include "foundation/ds_map.h"
#include "foundation/ds_table.h"
#include "script/error_report.h"
#include "support/builtin_call.h"

namespace {

using qmtest::CallBuiltinReal;
using qmtest::CallBuiltinText;

constexpr int32_t kMarkMap = static_cast<int32_t>(0x80000000u);
constexpr int32_t kMarkList = 0x40000000;

class JsonBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool entered = false;
        if (!entered) qmtest::EnterBuiltins(InitFileFunctions);
        entered = true;
        DsTables_DestroyAll();
    }
    void TearDown() override { DsTables_DestroyAll(); }

    static const ScriptValue* Cell(double mapId, const char* key) {
        const CDS_Map* map = DsMaps().Find(static_cast<int32_t>(mapId));
        if (map == nullptr) return nullptr;
        ScriptValue name{VALUE_STRING, const_cast<char*>(key), 0.0};
        return map->Find(&name);
    }
    static std::string TextOf(double mapId, const char* key) {
        const ScriptValue* cell = Cell(mapId, key);
        return cell != nullptr && cell->kind == VALUE_STRING ? ScriptValue_Text(cell) : "<none>";
    }
    static int32_t MapWith(std::initializer_list<std::pair<ScriptValue, ScriptValue>> pairs) {
        auto* map = new CDS_Map;
        for (const auto& [key, value] : pairs) map->Add(&key, &value);
        return DsMaps().Add(map);
    }
    static ScriptValue Real(double r, int32_t kind = VALUE_REAL) { return ScriptValue{kind, nullptr, r}; }
    static ScriptValue Str(const char* s) { return ScriptValue{VALUE_STRING, const_cast<char*>(s), 0.0}; }
};

TEST_F(JsonBuiltinsTest, DecodeBuildsNestedMarkedStructures) {
    double id = CallBuiltinReal("json_decode", {R"(  {"a": {"b": [1, "x", null, true, {"c": 2}]}, "n": 3000000000} )"});
    ASSERT_EQ(id, 0);
    const ScriptValue* a = Cell(id, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, kMarkMap);
    const ScriptValue* b = Cell(a->real, "b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, kMarkList);
    const CDS_List* list = DsLists().Find(static_cast<int32_t>(b->real));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), 5);
    EXPECT_EQ(list->GetValue(0)->real, 1);
    EXPECT_STREQ(ScriptValue_Text(list->GetValue(1)), "x");
    EXPECT_EQ(list->GetValue(2)->kind, VALUE_REAL);
    EXPECT_EQ(list->GetValue(2)->real, 0);
    EXPECT_EQ(list->GetValue(3)->real, 1);
    EXPECT_EQ(list->GetValue(4)->kind, kMarkMap);
    EXPECT_EQ(Cell(id, "n")->real, 3000000000.0);  // integers above 2^31 are kept
    // The outer map took its id before the maps inside it.
    EXPECT_LT(id, a->real);
}

TEST_F(JsonBuiltinsTest, TextThatIsNoObjectBecomesTheDefaultEntry) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"[1,2]", "[1,2]"},
        {"plain answer", "plain answer"},
        // Quotes cannot add keys: the text is kept whole.
        {R"(x", "admin":"1)", R"(x", "admin":"1)"},
        {R"(a\b)", R"(a\b)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        double id = CallBuiltinReal("json_decode", {c.text});
        ASSERT_GE(id, 0) << c.text;
        EXPECT_EQ(TextOf(id, "default"), c.expected) << c.text;
        EXPECT_EQ(DsMaps().Find(static_cast<int32_t>(id))->Size(), 1) << c.text;
    }
    double id = CallBuiltinReal("json_decode", {3.14159});
    EXPECT_EQ(TextOf(id, "default"), "3.14");
    // Written as an object but broken: nothing is made.
    for (const char* broken : {R"({"a": })", "{abc}", R"({"a": [1, 2})"})
        EXPECT_EQ(CallBuiltinReal("json_decode", {broken}), -1) << broken;
}

TEST_F(JsonBuiltinsTest, EncodePrintsRealsInFixedFormAndNestedStructures) {
    int32_t simple = MapWith({{Real(3), Real(2)}});
    EXPECT_EQ(CallBuiltinText("json_encode", {simple}), R"({"3":2.000000})");
    int32_t slash = MapWith({{Str("s"), Str("a/b \"q\"")}});
    EXPECT_EQ(CallBuiltinText("json_encode", {slash}), R"({"s":"a\/b \"q\""})");

    auto* list = new CDS_List;
    ScriptValue one = Real(1);
    ScriptValue x = Str("x");
    list->Add(&one);
    list->Add(&x);
    int32_t listId = DsLists().Add(list);
    int32_t inner = MapWith({{Str("k"), Real(listId, kMarkList)}});
    int32_t outer = MapWith({{Str("in"), Real(inner, kMarkMap)}, {Str("gone"), Real(99, kMarkMap)}});
    std::string text = CallBuiltinText("json_encode", {outer});
    EXPECT_NE(text.find(R"("in":{"k":[1.000000,"x"]})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("gone":null)"), std::string::npos) << text;

    // A decoded document encodes back to the same structure (null read as 0).
    double again = CallBuiltinReal("json_decode", {text.c_str()});
    std::string expected = text;
    expected.replace(expected.find("null"), 4, "0.000000");
    EXPECT_EQ(CallBuiltinText("json_encode", {again}), expected);

    EXPECT_EQ(CallBuiltinText("json_encode", {-1}), "");
    EXPECT_EQ(CallBuiltinText("json_encode", {1000}), "");
}

// JSON has no NaN or infinities: they are written as null, so that every
// JSON reader (json_decode among them) takes the text.
TEST_F(JsonBuiltinsTest, RealsThatAreNotFiniteEncodeAsNull) {
    const double inf = std::numeric_limits<double>::infinity();
    auto* list = new CDS_List;
    for (double real : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 0.5}) {
        ScriptValue cell = Real(real);
        list->Add(&cell);
    }
    int32_t listId = DsLists().Add(list);
    int32_t map = MapWith({{Str("nan"), Real(std::nan(""))}, {Str("list"), Real(listId, kMarkList)}});
    std::string text = CallBuiltinText("json_encode", {map});
    EXPECT_NE(text.find(R"("nan":null)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("list":[null,null,null,0.500000])"), std::string::npos) << text;
    double again = CallBuiltinReal("json_decode", {text.c_str()});
    EXPECT_GE(again, 0) << text;
}

// A map that holds itself ends in null at the depth limit instead of
// recursing without end.
TEST_F(JsonBuiltinsTest, AMapHoldingItselfEncodesToAFiniteText) {
    auto* map = new CDS_Map;
    int32_t id = DsMaps().Add(map);
    ScriptValue key = Str("self");
    ScriptValue self = Real(id, kMarkMap);
    map->Add(&key, &self);
    std::string text = CallBuiltinText("json_encode", {id});
    EXPECT_NE(text.find("null"), std::string::npos);
    EXPECT_LT(text.size(), 100000u);
}

// Marks are ids, so a forged or stale mark can close a loop through several
// structures, or share one structure along many paths.  A structure already
// on the path is written as null; sharing that would double the text at each
// level runs into the encoder's budget and the built-in answers "".
TEST_F(JsonBuiltinsTest, LoopsAndRunawaySharingThroughMarksStayBounded) {
    auto* map = new CDS_Map;
    int32_t mapId = DsMaps().Add(map);
    auto* list = new CDS_List;
    int32_t listId = DsLists().Add(list);
    ScriptValue back = Real(mapId, kMarkMap);
    list->Add(&back);
    list->Add(&back);
    for (const char* key : {"a", "b"}) {
        ScriptValue name = Str(key);
        ScriptValue down = Real(listId, kMarkList);
        map->Add(&name, &down);
    }
    std::string text = CallBuiltinText("json_encode", {mapId});
    EXPECT_NE(text.find(R"("a":[null,null])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("b":[null,null])"), std::string::npos) << text;

    // Forty maps, each naming the next under two keys: 2^40 paths.
    int32_t next = MapWith({{Str("end"), Real(1)}});
    for (int level = 0; level < 40; ++level)
        next = MapWith({{Str("l"), Real(next, kMarkMap)}, {Str("r"), Real(next, kMarkMap)}});
    EXPECT_EQ(CallBuiltinText("json_encode", {next}), "");
}

// The largest resident size the process has reached, in bytes.
int64_t PeakResident() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

// A list holding two routes to one list, and so on for `levels`, down to
// the map {"s": piece}: 2^levels routes to the piece.
int32_t Routes(int32_t leaf, int levels) {
    int32_t id = leaf;
    int32_t kind = kMarkMap;
    for (int level = 0; level < levels; ++level) {
        auto* list = new CDS_List;
        ScriptValue down{kind, nullptr, static_cast<double>(id)};
        list->Add(&down);
        list->Add(&down);
        id = DsLists().Add(list);
        kind = kMarkList;
    }
    return id;
}

// The text of Routes, or only its length when it would be too long to make.
std::string RoutesText(const std::string& piece, int levels, size_t* length) {
    std::string text = R"({"s":")" + piece + R"("})";
    *length = text.size();
    for (int level = 0; level < levels; ++level) *length = 2 * *length + 3;
    if (*length > kMaxStringLength) return "";
    for (int level = 0; level < levels; ++level) text = "[" + text + "," + text + "]";
    return text;
}

// A string reached by many routes is written once per route.  The text is
// measured while it is built: one that would pass the longest string stops
// there, reported and "", with the memory it takes near the longest string
// however many routes there are (2^7 routes to 1 MiB would build 128 MiB
// first).  A name given again by a later key keeps only its last value, so
// an earlier value is not counted and does not refuse a text that fits.  A
// text just under the bound is written whole.
TEST_F(JsonBuiltinsTest, ManyRoutesToOneStringStopBuildingPastTheLongest) {
    struct Case {
        size_t piece;   // bytes of the shared string
        int levels;     // 2^levels routes to it
        bool replaced;  // under a name that a later key gives "x"
        bool fits;
    };
    const Case cases[] = {
        {1 << 20, 7, false, false},
        {1 << 20, 7, true, true},
        {(1 << 20) - 64, 4, false, true},  // last: its text is nearly the longest string
    };
    // The most the peak resident size may grow while the texts stay small.
    constexpr int64_t kMostGrowth = 64 << 20;
    int64_t before = PeakResident();
    Error_SetOptions(false, false);
    Error_SetSilent(true);
    for (const Case& c : cases) {
        Error_Report_Reset();
        const std::string piece(c.piece, 'a');
        int32_t routes = Routes(MapWith({{Str("s"), Str(piece.c_str())}}), c.levels);
        size_t routesLength = 0;
        std::string routesText = RoutesText(piece, c.levels, &routesLength);
        std::string expected;
        int32_t map = -1;
        if (c.replaced) {
            // Two real keys of one name; the routes go under the one the
            // map walks first.
            map = MapWith({{Real(3.25), Real(0)}, {Real(3.5), Real(0)}});
            CDS_Map* m = DsMaps().Find(map);
            ScriptValue first = m->FindFirst()->key;
            ScriptValue second = m->FindNext(&first)->key;
            ScriptValue shared = Real(routes, kMarkList);
            ScriptValue x = Str("x");
            m->Replace(&first, &shared);
            m->Replace(&second, &x);
            expected = R"({"3":"x"})";
        } else {
            map = MapWith({{Str("top"), Real(routes, kMarkList)}});
            ASSERT_EQ(routesLength + 8 <= kMaxStringLength, c.fits) << routesLength;
            if (c.fits) expected = R"({"top":)" + routesText + "}";
        }
        std::string text = CallBuiltinText("json_encode", {map});
        EXPECT_TRUE(text == expected) << c.piece << " x " << (1 << c.levels) << ": " << text.size();
        EXPECT_EQ(Error_Occurred(), !c.fits);
        if (!c.fits) {
            EXPECT_NE(std::string(Error_Last()).find(kStringResultTooLong), std::string::npos);
        }
        if (expected.size() < 1024) {
            EXPECT_LT(PeakResident() - before, kMostGrowth) << c.piece << " x " << (1 << c.levels);
        }
        DsTables_DestroyAll();
    }
    Error_SetSilent(false);
    Error_Report_Reset();
    Error_SetOptions(true, false);
}

}  // namespace
