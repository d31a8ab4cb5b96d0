// Parser: QSL source against the printed code tree (before folding), and bad
// source against the exact message, line and position.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/console.h"
#include "script/code_error.h"
#include "script/code_tree_printer.h"
#include "script/fold.h"
#include "script/function_table.h"
#include "script/lexer.h"
#include "script/parser.h"

namespace {

// ---- a small world of names ---------------------------------------------

void NoOp(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}

// One entry of the constant table: a real, or a string when text is set.
struct NamedValue {
    const char* name;
    double real;
    const char* text;
};
// self, other, global and the other names before obj_ball resolve to negative reals, which the
// printed tree shows as the owner of a dotted variable, as in "other.x". greeting is the only
// string constant.
constexpr NamedValue kConstants[] = {
    {"self", -1, nullptr},  {"other", -2, nullptr}, {"all", -3, nullptr},     {"noone", -4, nullptr},
    {"global", -5, nullptr}, {"local", -7, nullptr}, {"obj_ball", 3, nullptr}, {"greeting", 0, "hi"},
};

// Searches linearly by exact name. A name that is not found, such as a, stays a variable in the
// tree.
bool FindConstant(const char* name, ScriptValue* value) {
    for (const NamedValue& c : kConstants) {
        if (strcmp(c.name, name) != 0) continue;
        if (c.text != nullptr) {
            ScriptValue_SetString(value, c.text);
        } else {
            ScriptValue_SetReal(value, c.real);
        }
        return true;
    }
    return false;
}

constexpr const char* kBuiltinVariables[] = {"x", "y", "argument"};
// A name's index in kBuiltinVariables is its builtin id, and BuiltinVariableName maps the id back,
// returning null outside 0 to 2. Declaring one of these names with var is an error.
int32_t FindBuiltinVariable(const char* name) {
    for (int32_t i = 0; i < 3; i++) {
        if (strcmp(kBuiltinVariables[i], name) == 0) return i;
    }
    return -1;
}
const char* BuiltinVariableName(int32_t id) { return id >= 0 && id < 3 ? kBuiltinVariables[id] : nullptr; }

// One script and one extension, each with id 0. The extension takes exactly 1 argument, and the
// script provider gives no count, so scr_move accepts three.
int32_t FindScript(const char* name) { return strcmp(name, "scr_move") == 0 ? 0 : -1; }
int32_t FindExtension(const char* name) { return strcmp(name, "ext_fn") == 0 ? 0 : -1; }
int32_t ExtensionArgs(int32_t) { return 1; }

class ParserTest : public ::testing::Test {
protected:
    // The function table is global and outlives each test, so the static flag lets only the first
    // SetUp register foo, two and none. Providers and lookups are installed for every test and
    // removed in TearDown, so other suites in the binary do not see these names.
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            Function_Add("foo", NoOp, kAnyArgumentCount);
            Function_Add("two", NoOp, 2);
            Function_Add("none", NoOp, 0);
            registered = true;
        }
        static const CallableProvider scripts = {FindScript, nullptr, nullptr};
        static const CallableProvider extensions = {FindExtension, ExtensionArgs, nullptr};
        Function_SetScriptProvider(&scripts);
        Function_SetExtensionProvider(&extensions);
        Code_SetConstantFinder(FindConstant);
        Code_Variable_SetBuiltinLookup(FindBuiltinVariable, BuiltinVariableName);
    }
    void TearDown() override {
        Function_SetScriptProvider(nullptr);
        Function_SetExtensionProvider(nullptr);
        Code_SetConstantFinder(nullptr);
        Code_Variable_SetBuiltinLookup(nullptr, nullptr);
    }

    // Phases 1 to 3 only; the printed tree, or "ERROR" when a phase failed.
    static std::string Parse(int32_t kind, const char* source) {
        // The phases run in order, and && stops at the first one that fails. root is initialised
        // up front so it can be freed on every path, and all three structures are freed before
        // returning.
        CodeUnitText code = {kind, source};
        TokenList tokens = {0, 0, nullptr};
        SymbolList symbols = {0, nullptr};
        CodeNode root;
        CodeNode_Init(&root, 0);
        bool ok = Code_Phase1(&code, &tokens) && Code_Phase2(&code, &tokens, &symbols) &&
                  (kind == CODE_PROGRAM ? Code_Phase3_Program(&code, &symbols, &root)
                                        : Code_Phase3_Expression(&code, &symbols, &root));
        std::string out = ok ? CodeTree_Format(&root) : "ERROR";
        CodeNode_Free(&root);
        SymbolList_Free(&symbols);
        TokenList_Free(&tokens);
        return out;
    }
};

struct TreeCase {
    const char* source;
    const char* tree;
};

TEST_F(ParserTest, ProgramsGiveTrees) {
    // An unknown name prints as (var name -6). From lowest to highest precedence: &&, || and ^^
    // share one left-associative level, then all comparisons, then the bitwise |, & and ^, then <<
    // and >>, then + and -, then *, /, div and mod, with unary operators binding tightest. A
    // second = inside an expression compares, semicolons between for clauses are optional, else
    // binds to the nearest if, constants are replaced by their values, and $10 reads as 16.
    const TreeCase cases[] = {
        {"", "<empty>"},
        {"  // nothing\n", "<empty>"},
        {"a = 1", "(block (set (var a -6) 1))"},
        {"{a = 1}", "(block (set (var a -6) 1))"},
        {"begin a := 1 end", "(block (set (var a -6) 1))"},
        {";;;", "(block ;)"},
        {"a = 1;; b = 2;", "(block (set (var a -6) 1) (set (var b -6) 2))"},
        {"a = b = c", "(block (set (var a -6) (= (var b -6) (var c -6))))"},
        {"x = 1 < 2 < 3", "(block (set (var x -6) (< (< 1 2) 3)))"},
        {"a = -b * c", "(block (set (var a -6) (* (u- (var b -6)) (var c -6))))"},
        {"a = 1 + 2 * 3 - 4", "(block (set (var a -6) (- (+ 1 (* 2 3)) 4)))"},
        {"a = 1 || 2 < 3 | 4 << 5 + 6 * 7",
         "(block (set (var a -6) (|| 1 (< 2 (| 3 (<< 4 (+ 5 (* 6 7))))))))"},
        {"a = 1 and 2 or 3 xor 4", "(block (set (var a -6) (^^ (|| (&& 1 2) 3) 4)))"},
        {"a = 1 div 2 mod 3 % 4 / 5", "(block (set (var a -6) (/ (mod (mod (div 1 2) 3) 4) 5)))"},
        {"a = 1 & 2 ^ 3 >> 4", "(block (set (var a -6) (^ (& 1 2) (>> 3 4))))"},
        {"a = 1 <= 2 == 3 != 4 >= 5 > 6 <> 7",
         "(block (set (var a -6) (!= (> (>= (!= (== (<= 1 2) 3) 4) 5) 6) 7)))"},
        {"a = ~1 + !0 + +2 - not b", "(block (set (var a -6) (- (+ (+ (~ 1) (! 0)) (u+ 2)) (! (var b -6)))))"},
        {"a = (1 + 2) * 3", "(block (set (var a -6) (* (+ 1 2) 3)))"},
        {"a = $10 + 1.5 + 'q'", "(block (set (var a -6) (+ (+ 16 1.5) \"q\")))"},
        {"a.b.c = 1", "(block (set (var c (var b (var a -6))) 1))"},
        {"other.x = global.y", "(block (set (var x -2) (var y -5)))"},
        {"obj_ball.speed = 1", "(block (set (var speed 3) 1))"},
        {"a = foo().b", "(block (set (var a -6) (var b (call foo))))"},
        {"a[1] = b[2, c]", "(block (set (var a -6 1) (var b -6 2 (var c -6))))"},
        {"a |= 1; b &= 2; c ^= 3; d += 4; e -= 5; f *= 6; g /= 7",
         "(block (set|= (var a -6) 1) (set&= (var b -6) 2) (set^= (var c -6) 3) (set+= (var d -6) 4) "
         "(set-= (var e -6) 5) (set*= (var f -6) 6) (set/= (var g -6) 7))"},
        {"if a then b = 1 else b = 2", "(block (if (var a -6) (set (var b -6) 1) (set (var b -6) 2)))"},
        {"if (a) {b = 1}", "(block (if (var a -6) (block (set (var b -6) 1))))"},
        {"while a do b += 1", "(block (while (var a -6) (set+= (var b -6) 1)))"},
        {"do a -= 1 until a < 0", "(block (do (set-= (var a -6) 1) (< (var a -6) 0)))"},
        {"for (i = 0; i < 10; i += 1) foo(i)",
         "(block (for (set (var i -6) 0) (< (var i -6) 10) (set+= (var i -6) 1) (call foo (var i -6))))"},
        {"for (i = 0 i < 10 i += 1) {}", "(block (for (set (var i -6) 0) (< (var i -6) 10) (set+= (var i -6) 1) (block)))"},
        {"repeat 3 a *= 2", "(block (repeat 3 (set*= (var a -6) 2)))"},
        {"with obj_ball do x /= 2", "(block (with 3 (set/= (var x -6) 2)))"},
        {"switch a { case 1: b = 1; break; default: exit }",
         "(block (switch (var a -6) (case 1) (set (var b -6) 1) break default exit))"},
        {"return a; continue", "(block (return (var a -6)) continue)"},
        {"var p, q r; globalvar g", "(block (decl p q r) (globalvar g))"},
        {"var; a = 1", "(block (decl) (set (var a -6) 1))"},
        {"foo(1, 'two', greeting)", "(block (call foo 1 \"two\" \"hi\"))"},
        {"two(1, 2); none()", "(block (call two 1 2) (call none))"},
        {"scr_move(1, 2, 3); ext_fn(4)", "(block (call script:0 1 2 3) (call extension:0 4))"},
        {"if a if b c = 1 else c = 2", "(block (if (var a -6) (if (var b -6) (set (var c -6) 1) (set (var c -6) 2))))"},
    };
    for (const TreeCase& c : cases) EXPECT_EQ(Parse(CODE_PROGRAM, c.source), c.tree) << "source: " << c.source;
}

TEST_F(ParserTest, ExpressionsGiveTrees) {
    // An empty expression parses as 0, and anything after the first complete expression is dropped
    // without an error.
    const TreeCase cases[] = {
        {"", "0"},
        {"1 2", "1"},            // symbols after the expression are ignored
        {"a + 1", "(+ (var a -6) 1)"},
        {"'s' + greeting", "(+ \"s\" \"hi\")"},
        {"self", "-1"},
        {"1.25e", "1.25"},       // "e" is a separate identifier, ignored
    };
    for (const TreeCase& c : cases) EXPECT_EQ(Parse(CODE_EXPRESSION, c.source), c.tree) << "source: " << c.source;
}

struct ErrorCase {
    int32_t kind;
    const char* source;
    const char* text;
};

// Builds the program-error text: the line number, the line indented by three spaces, a blank line,
// then the 1-based position within that line.
std::string ProgramError(int line, const char* line_text, int position, const char* message) {
    return "Error in code at line " + std::to_string(line) + ":\n   " + line_text + "\n\nat position " +
           std::to_string(position) + ": " + message;
}

TEST_F(ParserTest, ErrorsNameMessageLineAndPosition) {
    struct Case {
        const char* source;
        int line;
        const char* line_text;
        int position;
        const char* message;
    };
    // Each position points at the offending symbol or one past the end of the line, e.g. 6 for
    // "foo(1" and 46 for the ")" after the seventeenth argument, which is too many even for foo's
    // any count. A brace block is a whole program, so anything after its "}" fails. Each "\r\n"
    // ends one line, and a tab counts as one position.
    const Case cases[] = {
        {"{a = 1} b = 2", 1, "{a = 1} b = 2", 9, "Program ends before end of the code."},
        {"{a = 1};", 1, "{a = 1};", 8, "Program ends before end of the code."},
        {"foo(1", 1, "foo(1", 6, "Symbol ) expected."},
        {"foo(1 2)", 1, "foo(1 2)", 7, "Symbol , or ) expected."},
        {"foo(", 1, "foo(", 5, "Unexpected symbol in expression."},
        {"a[1, 2, 3] = 0", 1, "a[1, 2, 3] = 0", 9, "Only 1- and 2-dimensional arrays are supported."},
        {"two(1)", 1, "two(1)", 6, "Wrong number of arguments to function or script."},
        {"ext_fn()", 1, "ext_fn()", 8, "Wrong number of arguments to function or script."},
        {"foo(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)", 1, "foo(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)", 46,
         "Wrong number of arguments to function or script."},
        {"a = 1;\nnothing(1)", 2, "nothing(1)", 1, "Unknown function or script: nothing"},
        {"if", 1, "if", 3, "Unexpected symbol in expression."},
        {"a", 1, "a", 2, "Assignment operator expected."},
        {"a + 1", 1, "a + 1", 3, "Assignment operator expected."},
        {"5 = 3", 1, "5 = 3", 1, "Variable name expected."},
        {"a = )", 1, "a = )", 5, "Unexpected symbol in expression."},
        {"}", 1, "}", 1, "Unexpected symbol in expression."},
        {"{ a = 1", 1, "{ a = 1", 8, "Symbol  } expected."},
        {"do a = 1 b = 2", 1, "do a = 1 b = 2", 10, "Keyword until expected."},
        {"for a = 1", 1, "for a = 1", 5, "Symbol ( expected."},
        {"for (a = 1; a < 2; a += 1 b = 1", 1, "for (a = 1; a < 2; a += 1 b = 1", 27, "Symbol ) expected."},
        {"switch a b = 1", 1, "switch a b = 1", 10, "Symbol {  expected."},
        {"switch a { case 1: b = 1", 1, "switch a { case 1: b = 1", 25, "Symbol  } expected."},
        {"case 1 a", 1, "case 1 a", 8, "Symbol : expected."},
        {"default a", 1, "default a", 9, "Symbol : expected."},
        {"var p, x", 1, "var p, x", 8, "Cannot redeclare a builtin variable."},
        {"a = (1", 1, "a = (1", 7, "Symbol ) expected."},
        {"a = b[1", 1, "a = b[1", 8, "Symbol ] expected."},
        {"a = b[1;", 1, "a = b[1;", 8, "Symbol , or ] expected."},
        {"a = b.", 1, "a = b.", 7, "Variable name expected."},
        {"a = b.5", 1, "a = b.5", 6, "Variable name expected."},
        {"repeat 3", 1, "repeat 3", 9, "Unexpected end of code reached."},
        {"x = 1\r\n\r\ny = ;", 3, "y = ;", 5, "Unexpected symbol in expression."},
        {"\tz = *", 1, "\tz = *", 6, "Unexpected symbol in expression."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(CODE_PROGRAM, c.source), "ERROR") << c.source;
        EXPECT_EQ(Code_Error_LastText(), ProgramError(c.line, c.line_text, c.position, c.message)) << c.source;
    }
}

// An expression error shows the whole source, newline included, and counts the position within the
// line of the failing symbol, so ")" on the second line is at position 1.
TEST_F(ParserTest, ExpressionErrorsShowWholeSource) {
    EXPECT_EQ(Parse(CODE_EXPRESSION, "1 +\n)"), "ERROR");
    EXPECT_STREQ(Code_Error_LastText(), "Error in expression: 1 +\n)\n position 1: Unexpected symbol in expression.");
}

TEST_F(ParserTest, FirstErrorIsKept) {
    CodeUnitText code = {CODE_PROGRAM, "a = 1"};
    Code_Error_Clear();
    // Only the first Code_Error after a clear is recorded. Offset 0 prints as position 1, and
    // offset 400 on a five-character line clamps to position 6, one past the end.
    Code_Error(&code, 0, "first");
    Code_Error(&code, 4, "second");
    EXPECT_STREQ(Code_Error_LastText(), "Error in code at line 1:\n   a = 1\n\nat position 1: first");
    Code_Error(&code, 400, "clamped");  // ignored: the flag is still set
    Code_Error_Clear();
    Code_Error(&code, 400, "clamped");
    EXPECT_STREQ(Code_Error_LastText(), "Error in code at line 1:\n   a = 1\n\nat position 6: clamped");
}

// Bad source must end in an error, never in a stack overflow.
TEST_F(ParserTest, DeepNestingIsAnError) {
    // Each source repeats one construct 100000 times: parentheses, unary minus, braces, a + chain
    // that nests on the left, a dot chain, nested ifs, and calls left open.
    const int kDeep = 100000;
    const std::string cases[] = {
        "a = " + std::string(kDeep, '(') + "1" + std::string(kDeep, ')'),
        "a = " + std::string(kDeep, '-') + "1",
        std::string(kDeep, '{'),
        "a = 1" + [] { std::string s; for (int i = 0; i < kDeep; i++) s += "+1"; return s; }(),
        "a" + [] { std::string s; for (int i = 0; i < kDeep; i++) s += ".b"; return s; }() + " = 1",
        [] { std::string s; for (int i = 0; i < kDeep; i++) s += "if a "; return s + "b = 1"; }(),
        "a = foo(" + [] { std::string s; for (int i = 0; i < kDeep; i++) s += "foo("; return s; }(),
    };
    for (const std::string& source : cases) {
        EXPECT_EQ(Parse(CODE_PROGRAM, source.c_str()), "ERROR");
        EXPECT_NE(std::string(Code_Error_LastText()).find("Code nested too deeply."), std::string::npos)
            << Code_Error_LastText();
    }
}

TEST_F(ParserTest, NestingUpToTheLimitParses) {
    const int kDepth = 100;
    // 100 levels of parentheses are within the limit and leave no node of their own in the printed
    // tree. 20000 statements in a row add width, not depth, so the block must parse.
    std::string source = "a = " + std::string(kDepth, '(') + "1" + std::string(kDepth, ')');
    EXPECT_EQ(Parse(CODE_PROGRAM, source.c_str()), "(block (set (var a -6) 1))");
    // A long block is wide, not deep.
    std::string block;
    for (int i = 0; i < 20000; i++) block += "a = 1;";
    EXPECT_NE(Parse(CODE_PROGRAM, block.c_str()), "ERROR");
}

TEST_F(ParserTest, CopyIsDeep) {
    // Code_CompileTree fills root from the source. The original is freed before the copy is
    // printed, so a copy that shared nodes or strings with it would fail or print differently.
    CodeUnitText code = {CODE_PROGRAM, "a = 'x' + b[1]"};
    CodeNode root;
    ASSERT_TRUE(Code_CompileTree(&code, &root));
    CodeNode copy;
    CodeNode_Copy(&copy, &root);
    std::string before = CodeTree_Format(&root);
    CodeNode_Free(&root);
    EXPECT_EQ(CodeTree_Format(&copy), before);
    CodeNode_Free(&copy);
}

std::string g_listing;
void CaptureListing(const char* text) { g_listing += text; }

TEST_F(ParserTest, ConsoleListing) {
    // The debug sink appends the console listing to g_listing and is unset right after printing,
    // so later output is not added here. The listing must start with "Program - " and the source,
    // then contain each fragment checked below.
    CodeUnitText code = {CODE_PROGRAM, "if a b += foo(1, 'z') else global.c = -d"};
    CodeNode root;
    ASSERT_TRUE(Code_CompileTree(&code, &root));
    g_listing.clear();
    TConsole::SetDebugSink(CaptureListing);
    Code_PrintTree(&code, &root, &dbg_csol);
    TConsole::SetDebugSink(nullptr);
    CodeNode_Free(&root);
    EXPECT_EQ(g_listing.rfind("Program - if a", 0), 0u) << g_listing;
    for (const char* fragment : {"if(", "not_specified.", " +=\n", "function: foo (", "double - 1\n", "string - z\n",
                                 "} else {\n", "global."}) {
        EXPECT_NE(g_listing.find(fragment), std::string::npos) << fragment;
    }
}

TEST_F(ParserTest, FailedCompileLeavesNothing) {
    // root is passed in uninitialised, yet after the failed compile (the "(" is never closed) it
    // must be an empty node with no children.
    CodeUnitText code = {CODE_PROGRAM, "a = (1 + foo(2) * 'x'"};
    CodeNode root;
    EXPECT_FALSE(Code_CompileTree(&code, &root));
    EXPECT_EQ(root.kind, NODE_EMPTY);
    EXPECT_EQ(root.child_count, 0);
    EXPECT_EQ(root.children, nullptr);
}

}  // namespace
