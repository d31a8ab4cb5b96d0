// Constant folding and name resolution: source through all four phases
// against the printed tree, and the errors folding raises.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/code_error.h"
#include "script/code_tree_printer.h"
#include "script/fold.h"
#include "script/parser.h"

namespace {

// A fake constant lookup: global is -5, obj_ball is 3 and greeting is the string "hi"; any other
// name returns false and stays a variable.
bool FindConstant(const char* name, ScriptValue* value) {
    if (strcmp(name, "global") == 0) {
        ScriptValue_SetReal(value, -5);
    } else if (strcmp(name, "obj_ball") == 0) {
        ScriptValue_SetReal(value, 3);
    } else if (strcmp(name, "greeting") == 0) {
        ScriptValue_SetString(value, "hi");
    } else {
        return false;
    }
    return true;
}

// Only "x" is a built-in variable, with id 0, and the name lookup maps that id back.
int32_t FindBuiltinVariable(const char* name) { return strcmp(name, "x") == 0 ? 0 : -1; }
const char* BuiltinVariableName(int32_t id) { return id == 0 ? "x" : nullptr; }

class FoldTest : public ::testing::Test {
protected:
    // Both lookups are installed for each test and removed afterwards, so compiles in other test
    // files do not see these fake names.
    void SetUp() override {
        Code_SetConstantFinder(FindConstant);
        Code_Variable_SetBuiltinLookup(FindBuiltinVariable, BuiltinVariableName);
    }
    void TearDown() override {
        Code_SetConstantFinder(nullptr);
        Code_Variable_SetBuiltinLookup(nullptr, nullptr);
    }

    // The folded tree, or "error: MESSAGE @ COLUMN".
    static std::string Compile(int32_t kind, const char* source) {
        CodeUnitText code = {kind, source};
        CodeNode root;
        // The tree is freed whether compiling succeeds or fails, and the printed tree or the error
        // text is the result.
        bool ok = Code_CompileTree(&code, &root);
        std::string out = ok ? CodeTree_Format(&root) : ErrorSummary();
        CodeNode_Free(&root);
        return out;
    }

    // Takes the message after "position N: " and the column N; for example "... position 7:
    // Division by 0." becomes "error: Division by 0. @ 7", where at + 9 skips the word "position"
    // and its blank.
    static std::string ErrorSummary() {
        std::string text = Code_Error_LastText();
        size_t at = text.find("position ");
        size_t colon = text.find(": ", at);
        return "error: " + text.substr(colon + 2) + " @ " + text.substr(at + 9, colon - at - 9);
    }
};

struct FoldCase {
    int32_t kind;
    const char* source;
    const char* result;
};

TEST_F(FoldTest, TreesAfterFolding) {
    // In the printed tree, plain names get instance -6, names declared with var get -7, and global
    // gets -5 from the fake lookup. Folding only joins constants that meet in the tree: "1 + 2 +
    // a" becomes 3 + a, but "a + 1 + 2" groups as (a + 1) + 2 and keeps both. Real instance values
    // are rounded, 2.5 to 2 and 3.5 to 4. A constant case label becomes ccase, and an if whose
    // condition folds to a constant keeps it as 1.
    const FoldCase cases[] = {
        {CODE_EXPRESSION, "2 * 3", "6"},
        {CODE_EXPRESSION, "-(1 + 2)", "-3"},
        {CODE_EXPRESSION, "1 < 2", "1"},
        {CODE_EXPRESSION, "3 * 'ab'", "\"ababab\""},
        {CODE_EXPRESSION, "greeting + '!'", "\"hi!\""},
        {CODE_EXPRESSION, "~0 + !1", "-1"},
        {CODE_EXPRESSION, "a + 1 * 2", "(+ (svar a -6) 2)"},
        {CODE_EXPRESSION, "1 + 2 + a", "(+ 3 (svar a -6))"},
        {CODE_EXPRESSION, "a + 1 + 2", "(+ (+ (svar a -6) 1) 2)"},
        {CODE_PROGRAM, "x = 1", "(block (set (svar x -6) 1))"},
        {CODE_PROGRAM, "global.a = obj_ball.b", "(block (set (svar a -5) (svar b 3)))"},
        {CODE_PROGRAM, "(2.5).a = (3.5).b", "(block (set (svar a 2) (svar b 4)))"},
        {CODE_PROGRAM, "a[1] = b[1, 2]", "(block (set (var a -6 1) (var b -6 1 2)))"},
        {CODE_PROGRAM, "a.b = 1", "(block (set (var b (svar a -6)) 1))"},
        {CODE_PROGRAM, "a = 1; var a; a = 2; a[0] = 3",
         "(block (set (svar a -6) 1) (decl a) (set (svar a -7) 2) (set (var a -7 0) 3))"},
        {CODE_PROGRAM, "var a; global.a = 1; b = a", "(block (decl a) (set (svar a -5) 1) (set (svar b -6) (svar a -7)))"},
        {CODE_PROGRAM, "switch a { case 1 + 1: b = 1; case a: break }",
         "(block (switch (svar a -6) (ccase 2) (set (svar b -6) 1) (case (svar a -6)) break))"},
        {CODE_PROGRAM, "if 1 + 1 == 2 a = 2 * 'x'", "(block (if 1 (set (svar a -6) \"xx\")))"},
    };
    for (const FoldCase& c : cases) EXPECT_EQ(Compile(c.kind, c.source), c.result) << "source: " << c.source;
}

TEST_F(FoldTest, LocalsDoNotCrossUnits) {
    // A var declared in one compile does not carry into the next: q is -7 here but -6 in the
    // second unit.
    EXPECT_EQ(Compile(CODE_PROGRAM, "var q; q = 1"), "(block (decl q) (set (svar q -7) 1))");
    EXPECT_EQ(Compile(CODE_PROGRAM, "q = 2"), "(block (set (svar q -6) 2))");
}

TEST_F(FoldTest, Errors) {
    // Each column is 1-based in the line; for the division, modulo and both multiplications it is
    // the operator's column, for example the "/" in "a = 1 / 0" is column 7. A string used as an
    // instance, as a literal or through the greeting constant, gives the same real-value error.
    const FoldCase cases[] = {
        {CODE_PROGRAM, "a = 1 / 0", "error: Division by 0. @ 7"},
        {CODE_PROGRAM, "a = 5 mod 0", "error: Modulo by 0. @ 7"},
        {CODE_PROGRAM, "a = 'ab' * 2", "error: Wrong type of arguments to *. @ 10"},
        {CODE_PROGRAM, "a = -'s'", "error: Wrong type of arguments to unary operator. @ 5"},
        {CODE_PROGRAM, "('s').a = 1", "error: Left hand side must be a real value. @ 3"},
        {CODE_PROGRAM, "b = greeting.a", "error: Left hand side must be a real value. @ 5"},
        {CODE_EXPRESSION, "1000000000 * 'abc'", "error: String repetition result is too long. @ 12"},
    };
    for (const FoldCase& c : cases) EXPECT_EQ(Compile(c.kind, c.source), c.result) << "source: " << c.source;
}

TEST_F(FoldTest, DeclaredLocalsHaveALimit) {
    std::string fits = "var";
    // Exactly kMaxDeclaredLocals names fit, but one more in a second var statement fails, so the
    // limit counts every declaration in the unit.
    for (int i = 0; i < kMaxDeclaredLocals; i++) fits += " l" + std::to_string(i);
    EXPECT_NE(Compile(CODE_PROGRAM, fits.c_str()).substr(0, 6), "error:");
    std::string over = fits + "; var extra";
    EXPECT_EQ(Compile(CODE_PROGRAM, over.c_str()).substr(0, 33), "error: Too many local variables. ");
}

TEST_F(FoldTest, VariableNameTable) {
    // A new name gets an id at or above kUserVariableIdBase, and asking again returns the same id.
    int32_t id = Code_Variable_Find("fold_test_fresh");
    EXPECT_GE(id, kUserVariableIdBase);
    EXPECT_EQ(Code_Variable_Find("fold_test_fresh"), id);
    EXPECT_NE(Code_Variable_Find("fold_test_other"), id);
    EXPECT_STREQ(Code_Variable_GetName(id), "fold_test_fresh");
    EXPECT_STREQ(Code_Variable_GetUserName(id), "fold_test_fresh");
    EXPECT_EQ(Code_Variable_Find("x"), 0);
    EXPECT_STREQ(Code_Variable_GetName(0), "x");
    // Id 5 has no built-in name and gives the placeholder. GetUserName refuses the built-in id 0,
    // ids past the user count get the placeholder, and the empty name gets -1.
    EXPECT_STREQ(Code_Variable_GetName(5), "<unknown variable>");
    EXPECT_STREQ(Code_Variable_GetUserName(0), "<unknown variable>");
    EXPECT_STREQ(Code_Variable_GetName(kUserVariableIdBase + Code_Variable_UserCount()), "<unknown variable>");
    EXPECT_EQ(Code_Variable_Find(""), -1);
}

}  // namespace
