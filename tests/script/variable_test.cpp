// Variable lists, the unset-variable rule, variable access by id and target,
// the built-in registry and the globals.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "script/instance_lookup.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "support/test_world.h"

namespace {

// Variable ids; the dump prints an id in parentheses, as in "(100001) = ...".
constexpr int32_t kA = 100000;
constexpr int32_t kB = 100001;

// A real value with no text, so it needs no release.
ScriptValue Real(double r) { return ScriptValue{VALUE_REAL, nullptr, r}; }

// Reads one element and returns its real even when Get fails. The out value is freed, so a string
// result does not leak. ok is filled only when given.
double GetReal(CVariableList& list, int32_t id, int32_t index, bool* ok = nullptr) {
    ScriptValue out = ScriptValue_Zero();
    bool result = list.Get(id, index, &out);
    if (ok != nullptr) *ok = result;
    double real = out.real;
    ScriptValue_Free(&out);
    return real;
}

TEST(VariableList, ArrayGrowsToTheElementWrittenAndIndexZeroIsThePlainValue) {
    CVariableList list;
    ScriptValue nine = Real(9);
    // A fresh variable written at index 5 gets a row 0 of six cells, 0 to 5; the cells in between
    // read 0.
    list.Set(kA, 5, &nine);
    const VariableNode* node = list.Find(kA);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->rowCount, 1);
    EXPECT_EQ(node->rows[0].length, 6);
    EXPECT_EQ(GetReal(list, kA, 5), 9);
    EXPECT_EQ(GetReal(list, kA, 0), 0);
    ScriptValue four = Real(4);
    list.Set(kA, 0, &four);
    EXPECT_EQ(GetReal(list, kA, 0), 4);
    // Writing inside the row neither shrinks nor regrows it.
    EXPECT_EQ(node->rows[0].length, 6);
}

TEST(VariableList, TwoDimensionalIndicesAndTheAccessReport) {
    CVariableList list;
    ScriptValue one = Real(1);
    // An index is row * kArrayRowWidth + column. 2 * W + 3 is row 2, column 3: three rows are
    // made, rows 0 and 1 stay empty and row 2 gets four cells.
    list.Set(kA, 2 * kArrayRowWidth + 3, &one);
    const VariableNode* node = list.Find(kA);
    ASSERT_EQ(node->rowCount, 3);
    EXPECT_EQ(node->rows[0].length, 0);
    EXPECT_EQ(node->rows[2].length, 4);
    bool ok = true;
    // Row 1 has length 0, so the read fails. The global ArrayAccessReport records the row and
    // column asked for and the row count and length found.
    GetReal(list, kA, 1 * kArrayRowWidth + 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ArrayAccessReport.failed, 1);
    EXPECT_EQ(ArrayAccessReport.row, 1);
    EXPECT_EQ(ArrayAccessReport.column, 0);
    EXPECT_EQ(ArrayAccessReport.rowCount, 3);
    EXPECT_EQ(ArrayAccessReport.rowLength, 0);
    // A negative column fails the write, reports it, and the variable exists.
    list.Set(kB, -5, &one);
    // A negative index is reported as a column of -5.
    EXPECT_EQ(ArrayAccessReport.failed, 1);
    EXPECT_EQ(ArrayAccessReport.column, -5);
    EXPECT_TRUE(list.Exists(kB));
}

// Place makes the element exactly as Set does: a sequence of writes, in
// order, backwards, skipping ahead, over a row's end and out of range,
// leaves two lists alike (rows, lengths, values) and the same report.
TEST(VariableList, PlaceMakesTheElementsSetMakes) {
    // The writes go in order, backwards (9 after 11), skip ahead (40), cross a row's end (W - 1,
    // W, W + 1), jump to row 3 and end on two negatives.
    const int32_t indices[] = {0, 1, 2, 3, 10, 11, 9, 12, 40, 41, 7, kArrayRowWidth - 1, kArrayRowWidth,
                               kArrayRowWidth + 1, kArrayRowWidth + 8, 3 * kArrayRowWidth + 2, -1, -kArrayRowWidth};
    CVariableList bySet, byPlace;
    double written = 1;
    for (int32_t index : indices) {
        ScriptValue value = Real(written);
        // The report is cleared before each call, so each report belongs to one call only.
        ArrayAccessReport = ArrayAccessReportRecord{};
        bySet.Set(kA, index, &value);
        ArrayAccessReportRecord setReport = ArrayAccessReport;
        ArrayAccessReport = ArrayAccessReportRecord{};
        ScriptValue* element = byPlace.Place(kA, index);
        // Place answers null exactly when Set reports a failure.
        EXPECT_EQ(element == nullptr, setReport.failed == 1) << index;
        // Place hands back the cell itself; storing a real needs no release.
        if (element != nullptr) *element = value;
        EXPECT_EQ(ArrayAccessReport.failed, setReport.failed) << index;
        EXPECT_EQ(ArrayAccessReport.row, setReport.row) << index;
        EXPECT_EQ(ArrayAccessReport.column, setReport.column) << index;
        EXPECT_EQ(ArrayAccessReport.rowCount, setReport.rowCount) << index;
        EXPECT_EQ(ArrayAccessReport.rowLength, setReport.rowLength) << index;
        written += 1;
    }
    const VariableNode* a = bySet.Find(kA);
    const VariableNode* b = byPlace.Find(kA);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Index 0 writes are compared through the plain value as well as the cells.
    EXPECT_EQ(a->value.real, b->value.real);
    ASSERT_EQ(a->rowCount, b->rowCount);
    for (int32_t r = 0; r < a->rowCount; ++r) {
        ASSERT_EQ(a->rows[r].length, b->rows[r].length) << r;
        for (int32_t c = 0; c < a->rows[r].length; ++c) {
            EXPECT_EQ(a->rows[r].cells[c].kind, b->rows[r].cells[c].kind) << r << "," << c;
            EXPECT_EQ(a->rows[r].cells[c].real, b->rows[r].cells[c].real) << r << "," << c;
        }
    }
}

TEST(VariableList, UnsetVariableRule) {
    CVariableList list;
    bool ok = false;
    // With the flag clear, a variable that was never set reads as 0 and succeeds.
    EXPECT_EQ(GetReal(list, kA, 0, &ok), 0);
    EXPECT_TRUE(ok);
    Variable_SetUnsetIsError(true);
    // With the flag set, the same read fails and answers kUnsetVariableReal.
    EXPECT_EQ(GetReal(list, kA, 0, &ok), kUnsetVariableReal);
    EXPECT_FALSE(ok);
    // The flag is global, so it is cleared for the tests that follow.
    Variable_SetUnsetIsError(false);
}

TEST(VariableList, StringsAreIndependentCopies) {
    CVariableList list;
    ScriptValue text = ScriptValue_Zero();
    ScriptValue_SetString(&text, "hello");
    list.Set(kA, 0, &text);
    // Set copies the text into each element, so both survive freeing text.
    list.Set(kA, 3, &text);
    ScriptValue_Free(&text);
    ScriptValue out = ScriptValue_Zero();
    ASSERT_TRUE(list.Get(kA, 3, &out));
    EXPECT_STREQ(ScriptValue_Text(&out), "hello");
    ScriptValue_Free(&out);
    ASSERT_TRUE(list.Get(kA, 0, &out));
    EXPECT_STREQ(ScriptValue_Text(&out), "hello");
    ScriptValue_Free(&out);
}

TEST(VariableList, SaveLoadRoundTripAndCopy) {
    CVariableList list;
    ScriptValue text = ScriptValue_Zero();
    ScriptValue_SetString(&text, "abc");
    ScriptValue five = Real(5);
    // A string kind with a null pointer: the empty text, which must round-trip as such.
    ScriptValue empty{VALUE_STRING, nullptr, 0};
    list.Set(kA, 0, &text);
    list.Set(kA, kArrayRowWidth + 2, &five);
    list.Set(kB, 0, &empty);
    ScriptValue_Free(&text);

    CStream stream(16);
    list.Save(&stream);
    // The stream is rewound so Load reads from the version word.
    stream.SetPosition(0);
    CVariableList loaded;
    loaded.Load(&stream);
    CVariableList copied;
    // The copy is made from the loaded list, so both paths must give the same shape.
    copied.CopyFrom(&loaded);
    for (CVariableList* l : {&loaded, &copied}) {
        ASSERT_EQ(l->Count(), 2);
        const VariableNode* a = l->Find(kA);
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(ScriptValue_Text(&a->value), "abc");
        ASSERT_EQ(a->rowCount, 2);
        EXPECT_EQ(a->rows[0].length, 0);
        // Row 1 has three cells because column 2 was written.
        EXPECT_EQ(a->rows[1].length, 3);
        EXPECT_EQ(a->rows[1].cells[2].real, 5);
        const VariableNode* b = l->Find(kB);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->value.kind, VALUE_STRING);
        EXPECT_EQ(b->value.str, nullptr);
    }
}

TEST(VariableList, LoadsTheFlatForm441) {
    CStream stream(16);
    // The flat form is the version, a count, then per variable its id and value (kind, real,
    // string) and one total index for the layout. 2 * W + 3 means 2 rows of 3 cells, read in row
    // order, so cell [1][2] is the sixth, value 5.
    stream.WriteInteger(kVariableListVersionFlat);
    stream.WriteInteger(1);
    stream.WriteInteger(kA);
    stream.WriteInteger(VALUE_REAL);
    stream.WriteReal(7);
    stream.WriteString(nullptr);
    stream.WriteInteger(2 * kArrayRowWidth + 3);  // 2 rows of 3 cells
    for (int i = 0; i < 6; ++i) {
        stream.WriteInteger(VALUE_REAL);
        stream.WriteReal(i);
        stream.WriteString(nullptr);
    }
    // The marker is read back afterwards, proving that Load stopped after the six cells.
    stream.WriteInteger(0x5a5a5a5a);  // what follows must not be read
    stream.SetPosition(0);
    CVariableList list;
    list.Load(&stream);
    const VariableNode* node = list.Find(kA);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->rowCount, 2);
    EXPECT_EQ(node->rows[1].length, 3);
    EXPECT_EQ(node->rows[1].cells[2].real, 5);
    EXPECT_EQ(stream.ReadInteger(), 0x5a5a5a5a);
}

TEST(VariableList, DamagedStreamsNeverAllocateWildlyOrCrash) {
    CStream stream(16);
    stream.WriteInteger(kVariableListVersion);
    // Three variables are declared but only part of one is written.
    stream.WriteInteger(3);
    stream.WriteInteger(kA);
    stream.WriteInteger(VALUE_REAL);
    stream.WriteReal(1);
    stream.WriteString(nullptr);
    // This row count cannot be backed by the stream's bytes; Load keeps no variable at all rather
    // than allocating for it.
    stream.WriteInteger(0x7fffffff);  // a row count the stream cannot hold
    stream.SetPosition(0);
    CVariableList list;
    list.Load(&stream);
    EXPECT_EQ(list.Count(), 0);
    // An unknown version leaves the list alone.
    CStream other(16);
    // An unknown version word is all there is; Load keeps nothing from it.
    other.WriteInteger(999);
    other.SetPosition(0);
    list.Load(&other);
    EXPECT_EQ(list.Count(), 0);
}

// A console that appends every formatted Output to text. Each call is cut to 1024 bytes by
// vsnprintf.
struct Collect : tagIConsole {
    std::string text;
    bool Query() override { return true; }
    void Output(const char* format, ...) override {
        char buffer[1024];
        va_list args;
        va_start(args, format);
        vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
        text += buffer;
    }
};

TEST(VariableList, DumpTextCutsLongArrays) {
    CVariableList list;
    ScriptValue one = Real(1);
    // Index 39 * W makes 40 rows, more than the dump prints.
    list.Set(kA, 39 * kArrayRowWidth, &one);
    ScriptValue half = Real(2.5);
    list.Set(kB, 0, &half);
    Collect out;
    list.DumpText(&out);
    EXPECT_NE(out.text.find(" ... "), std::string::npos);
    EXPECT_NE(out.text.find("(100001) = 2.500000\n"), std::string::npos);
    // 30 rows printed, not 40.
    size_t rows = 0;
    // Counts each "{ ": one opens the array and one opens each printed row.
    for (size_t at = out.text.find("{ "); at != std::string::npos; at = out.text.find("{ ", at + 1)) ++rows;
    EXPECT_EQ(rows, 31u);  // the outer brace and 30 rows
}

// The dump is built without printf; every value must print as "%d" (a whole
// number in the int range) or "%f" would print it.
TEST(VariableList, DumpTextPrintsValuesAsPrintfWould) {
    // Signed zero, both ends of the int range and one past each, fractions, tiny and huge values,
    // infinities and NaN.
    const double reals[] = {0.0, -0.0, 7.0, -2147483648.0, 2147483647.0, 2147483648.0, -2147483649.0, 2.5,
                            -1e-7, 0.1, 123456.7890125, 1e300, -1.7976931348623157e308,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (double real : reals) {
        CVariableList list;
        ScriptValue value = Real(real);
        list.Set(kA, 0, &value);
        Collect out;
        list.DumpText(&out);
        char expected[400];
        // A whole number inside the int range prints with %d, anything else with %f. For example
        // -2147483648.0 gives "-2147483648", 2147483648.0 gives "2147483648.000000" and -0.0 gives
        // "0".
        double nearest = std::nearbyint(real);
        if (nearest == real && std::fabs(nearest) < 2147483648.0)
            snprintf(expected, sizeof expected, "(%d) = %d\n", kA, static_cast<int>(nearest));
        else
            snprintf(expected, sizeof expected, "(%d) = %f\n", kA, real);
        EXPECT_NE(out.text.find(expected), std::string::npos) << out.text << " for " << real;
    }
    CVariableList list;
    ScriptValue text = ScriptValue_Zero();
    ScriptValue_SetString(&text, "a \"b\"");
    list.Set(kB, 0, &text);
    ScriptValue_Free(&text);
    Collect out;
    list.DumpText(&out);
    // Quotes inside a text are printed as they are, wrapped in one outer pair.
    EXPECT_NE(out.text.find("(100001) = \"a \"b\"\"\n"), std::string::npos) << out.text;
}

// ---- access by id and target -------------------------------------------------

class VariableAccess : public ::testing::Test {
protected:
    void SetUp() override { Variable_Init(); }
    void TearDown() override { qmtest::ClearTestInstances(); }
};

// Reads index 0 of id on target through Variable_GetValueOf and frees the value. ok tells whether
// the read succeeded.
double ReadOf(int32_t target, int32_t id, bool* ok) {
    ScriptValue out = ScriptValue_Zero();
    *ok = Variable_GetValueOf(target, id, 0, &out);
    double r = out.real;
    ScriptValue_Free(&out);
    return r;
}

TEST_F(VariableAccess, TargetsReachInstancesAndObjects) {
    CInstance* a = qmtest::AddTestInstance(100010, 3);
    CInstance* b = qmtest::AddTestInstance(100011, 3);
    CInstance* c = qmtest::AddTestInstance(100012, 4);
    ScriptValue seven = Real(7);
    // A small positive target is an object: the write reaches a and b, which belong to object 3,
    // and not c, which belongs to object 4.
    EXPECT_TRUE(Variable_SetValueOf(3, kA, 0, &seven));  // every live instance of object 3
    bool ok;
    EXPECT_EQ(ReadOf(100011, kA, &ok), 7);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadOf(100012, kA, &ok), 0);  // unset on c
    qmtest::MarkTestInstanceDeleted(a, true);
    ScriptValue eight = Real(8);
    // Through -3 the write passes over the deleted a. A read through -3 takes the first live
    // instance, b.
    EXPECT_TRUE(Variable_SetValueOf(-3, kA, 0, &eight));
    EXPECT_EQ(ReadOf(-3, kA, &ok), 8);  // the first live one of the room: b
    EXPECT_EQ(ReadOf(3, kA, &ok), 8);
    ScriptValue out = ScriptValue_Zero();
    Variable_GetValue(a, kA, 0, &out);
    EXPECT_EQ(out.real, 7);  // the deleted instance was skipped
    // Missing targets: reads fail, writes succeed and do nothing.
    ReadOf(100099, kA, &ok);
    EXPECT_FALSE(ok);
    ReadOf(55, kA, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Variable_SetValueOf(100099, kA, 0, &seven));
    EXPECT_TRUE(Variable_SetValueOf(55, kA, 0, &seven));
    EXPECT_FALSE(Variable_SetValueOf(-4, kA, 0, &seven));
    (void)b;
    (void)c;
}

TEST_F(VariableAccess, AllInARoomOfDeletedInstances) {
    // The only instance of object 3 is deleted, so no live instance answers the read.
    qmtest::MarkTestInstanceDeleted(qmtest::AddTestInstance(100010, 3), true);
    bool ok = true;
    ReadOf(-3, kA, &ok);
    EXPECT_FALSE(ok);
    qmtest::ClearTestInstances();
    ScriptValue one = Real(1);
    // With no instances left, the write through -3 still succeeds.
    EXPECT_TRUE(Variable_SetValueOf(-3, kA, 0, &one));  // empty room
}

// Counts every call to SetCount.
int g_setterCalls = 0;
// Answers 40 + index, so index 2 reads 42.
bool GetFixed(CInstance*, int32_t index, ScriptValue* out) {
    *out = Real(40 + index);
    return true;
}
bool SetCount(CInstance*, int32_t, const ScriptValue*) {
    ++g_setterCalls;
    return true;
}

TEST_F(VariableAccess, BuiltInRegistryDispatch) {
    Variable_BuiltIn_Clear();
    // Entries take ids in the order added, so "fixed" is 0 and "readonly" is 1. Find matches the
    // case exactly, and an id past the end gets the fixed unknown name.
    Variable_BuiltIn_Add("fixed", GetFixed, SetCount, true, true);
    Variable_BuiltIn_Add("readonly", GetFixed, nullptr, false, false);
    EXPECT_EQ(Variable_BuiltIn_Find("fixed"), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("Fixed"), -1);
    EXPECT_STREQ(Variable_BuiltIn_Name(7), "<unknown built-in variable>");
    ScriptValue out = ScriptValue_Zero();
    // Id 0 goes to the getter of "fixed" with index 2; the instance is never read, so null serves.
    EXPECT_TRUE(Variable_GetValue(nullptr, 0, 2, &out));
    EXPECT_EQ(out.real, 42);
    ScriptValue one = Real(1);
    EXPECT_TRUE(Variable_SetValue(nullptr, 0, 0, &one));
    // "readonly" has no setter: the write fails and SetCount is not called, so the count stays at
    // 1.
    EXPECT_FALSE(Variable_SetValue(nullptr, 1, 0, &one));
    EXPECT_EQ(g_setterCalls, 1);
    Variable_BuiltIn_Clear();
}

std::string g_message;
// Installed as the message sink; it keeps the last message.
void Remember(const char* text) { g_message = text; }

TEST_F(VariableAccess, RegistryHoldsAtMost500) {
    Variable_BuiltIn_Clear();
    Variable_SetMessageSink(Remember);
    // Exactly kMaxBuiltInVariables entries fit without a message. The next add sends the error,
    // and the entry is neither counted nor found.
    for (int i = 0; i < kMaxBuiltInVariables; ++i)
        Variable_BuiltIn_Add(("v" + std::to_string(i)).c_str(), GetFixed, nullptr, false, false);
    EXPECT_TRUE(g_message.empty());
    Variable_BuiltIn_Add("one_too_many", GetFixed, nullptr, false, false);
    EXPECT_EQ(g_message, "INTERNAL ERROR: Adding too many variables");
    EXPECT_EQ(Variable_BuiltIn_Count(), kMaxBuiltInVariables);
    EXPECT_EQ(Variable_BuiltIn_Find("one_too_many"), -1);
    // The sink and registry are reset so later tests see neither.
    Variable_SetMessageSink(nullptr);
    Variable_BuiltIn_Clear();
}

TEST_F(VariableAccess, GlobalDeclarationsAndTheirSavedForm) {
    // A user id; its neighbour and a small id must not count as global.
    int32_t id = kUserVariableBase + 12600;
    Variable_DeclareGlobal(id);
    EXPECT_TRUE(Variable_IsGlobalVar(id));
    EXPECT_FALSE(Variable_IsGlobalVar(id + 1));
    EXPECT_FALSE(Variable_IsGlobalVar(5));
    ScriptValue three = Real(3);
    // A global value is saved together with the declarations.
    Variable_Global_SetValue(kA, 0, &three);

    CStream stream(16);
    Variable_Global_Save(&stream);
    stream.SetPosition(0);
    // Variable_Init drops the declaration, as the next check shows, so only Load restores it.
    Variable_Init();
    EXPECT_FALSE(Variable_IsGlobalVar(id));
    Variable_Global_Load(&stream);
    EXPECT_TRUE(Variable_IsGlobalVar(id));
    ScriptValue out = ScriptValue_Zero();
    EXPECT_TRUE(Variable_Global_GetValue(kA, 0, &out));
    EXPECT_EQ(out.real, 3);
    // After Load, the declared id also exists in the globals list.
    EXPECT_TRUE(Variable_Globals()->Exists(id));
}

}  // namespace
