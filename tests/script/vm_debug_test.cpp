// The VM's diagnostics: disassembly lines, break points by unit name and
// line, the per-instruction trace, and the report collector.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/code.h"
#include "script/function_table.h"
#include "script/instance_lookup.h"
#include "script/variables.h"
#include "script/vm_buffer.h"
#include "script/vm_debug.h"
#include "script/vm_error.h"
#include "script/vm_opcodes.h"
#include "support/test_world.h"
#include "vm_support_test.h"

namespace {

// Gathers every formatted Output call into text, so a test can compare a disassembly as one
// string. Each call is formatted into a 1024-byte piece, so a single call longer than 1023
// characters is cut short.
class Collect : public tagIConsole {
public:
    bool Query() override { return true; }
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
        char piece[1024];
        va_list args;
        va_start(args, format);
        vsnprintf(piece, sizeof piece, format, args);
        va_end(args);
        text += piece;
    }
    std::string text;
};

// Packs each 32-bit word into four bytes, least significant first. For example, 0x11223344 becomes
// 44 33 22 11, which is the byte order the disassembler reads.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return bytes;
}

// Disassembles the one instruction at byte offset pc and returns its printed line. The returned
// offset of the following instruction goes to *next when given: 4 after a push.e, 12 after a
// push.d and its 8-byte operand.
std::string Line(std::vector<uint8_t> code, int32_t pc = 0, int32_t* next = nullptr) {
    Collect out;
    int32_t after = VM_Disassemble(code.data(), pc, &out);
    if (next != nullptr) *next = after;
    return out.text;
}

TEST(VMDisassembler, LinesHaveTheirColumns) {
    int32_t next = 0;
    EXPECT_EQ(Line(Words({VM_Word(OP_PUSH, VT_INLINE, 0, 5)}), 0, &next),
              "00000000 : 05000fc0" + std::string(17, ' ') + "push.e" + std::string(4, ' ') + "5\n");
    EXPECT_EQ(next, 4);

    // Two types for arithmetic, none for branches (their absolute target).
    EXPECT_EQ(Line(Words({VM_Word(OP_ADD, VT_VAR, VT_DOUBLE, 0)})).substr(36), "add.v.d   \n");
    // The branch is the third word, at byte 8, with an offset of -2 words. The target is 8 + (-2)
    // * 4 = 0, which the line prints as an absolute address.
    std::string branch = Line(Words({0, 0, VM_BranchWord(OP_B, -2)}), 8);
    EXPECT_EQ(branch.substr(0, 11), "00000008 : ");
    EXPECT_EQ(branch.substr(36), "b         0x00000000\n");

    // A double operand follows the word; a call of a built-in names it.
    double d = 2.5;
    // Splits the double into its two 32-bit halves in memory order, so Words lays its 8 bytes out
    // right after the push.d word.
    uint32_t low, high;
    memcpy(&low, &d, 4);
    memcpy(&high, reinterpret_cast<char*>(&d) + 4, 4);
    EXPECT_EQ(Line(Words({VM_Word(OP_PUSH, VT_DOUBLE, 0, 0), low, high}), 0, &next).substr(36),
              "push.d    2.500000\n");
    EXPECT_EQ(next, 12);
    vmtest::RegisterBuiltIns();
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("test_sum", &id));
    EXPECT_EQ(Line(Words({VM_Word(OP_CALL, VT_INT, 0, 2), static_cast<uint32_t>(id)})).substr(36),
              "call.i    test_sum\n");
    uint32_t text = VM_StringConstant_Add("hi");
    EXPECT_EQ(Line(Words({VM_Word(OP_PUSH, VT_STRING, 0, 0), text})).substr(36), "push.s    \"hi\"\n");
}

TEST(VMDisassembler, WholeBufferStopsAtACutOperand) {
    std::vector<uint8_t> code = Words({VM_Word(OP_PUSH, VT_INLINE, 0, 1), VM_Word(OP_POPZ, VT_INT, 0, 0),
                                       VM_Word(OP_PUSH, VT_DOUBLE, 0, 0)});
    // The buffer ends right after the push.d word, so its 8-byte operand is missing. The
    // whole-buffer listing prints the first two instructions and stops before that one.
    VMBuffer buffer(code.data(), static_cast<int32_t>(code.size()));
    Collect out;
    VM_DisassembleAll(&buffer, &out);
    EXPECT_NE(out.text.find("push.e"), std::string::npos);
    EXPECT_NE(out.text.find("popz.i"), std::string::npos);
    EXPECT_EQ(out.text.find("push.d"), std::string::npos);
}

class VMBreakpoints : public testing::Test {
protected:
    void SetUp() override {
        Variable_Init();
        VM_ClearBreakpoints();
        // The instance that RunTest passes to the program as both self and other.
        self_ = qmtest::AddTestInstance(100001, 1);
    }
    void TearDown() override {
        qmtest::ClearTestInstances();
        // Break points, the trace flag and the instances are global, so each is reset here to keep
        // them from leaking into later tests.
        VM_ClearBreakpoints();
        VM_SetInstructionTrace(false);
    }
    // Runs a three-line program named "test"; returns the debug console's output.
    std::string RunTest() {
        // Break reports and trace lines go to stdout, so the test captures stdout to read them.
        testing::internal::CaptureStdout();
        ScriptValue v = vmtest::RunProgram("a = 1;\nb = 2;\nreturn a + b;", self_, self_);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(v.real, 3);
        ScriptValue_Free(&v);
        return out;
    }
    CInstance* self_ = nullptr;
};

TEST_F(VMBreakpoints, MatchByNameAndZeroBasedLine) {
    VM_AddBreakpoint("other", 1);
    VM_AddBreakpoint("test", 1);  // "-bp test@2"
    std::string out = RunTest();
    EXPECT_GT(VM_BreakpointHits(), 0);
    EXPECT_NE(out.find("Break point test@2\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Break point test@1\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("other"), std::string::npos) << out;
}

// A break handler (the debug window) takes the stop in place of the report.
TEST_F(VMBreakpoints, AHandlerTakesTheStop) {
    // The handler is a lambda with no captures, so it records where it stopped in a static string.
    // Returning true takes the stop in place of the printed report.
    static std::string s_where;
    s_where.clear();
    VM_SetBreakHandler([](const char* unit, int32_t line, CInstance*) {
        s_where += std::string(unit) + "@" + std::to_string(line) + ";";
        return true;
    });
    VM_AddBreakpoint("test", 1);
    std::string out = RunTest();
    // The handler is removed before the checks, so a failed check cannot leave it set for later
    // tests.
    VM_SetBreakHandler(nullptr);
    EXPECT_EQ(s_where.substr(0, 7), "test@2;") << s_where;
    EXPECT_EQ(out.find("Break point"), std::string::npos) << out;
}

TEST_F(VMBreakpoints, ElevenKeepTheFirstTen) {
    // The ten "nothing" break points fill the list, so the eleventh, the only one on "test", is
    // dropped and the run never stops.
    for (int i = 0; i < 11; ++i) VM_AddBreakpoint(i == 10 ? "test" : "nothing", 0);
    EXPECT_EQ(VM_BreakpointCount(), 10);
    RunTest();
    EXPECT_EQ(VM_BreakpointHits(), 0);
}

TEST_F(VMBreakpoints, InstructionTraceWritesLinesStackAndDisassembly) {
    VM_SetInstructionTrace(true);
    std::string out = RunTest();
    // Each trace line names unit@line, counted from 0, and then quotes that source line after " :
    // ".
    EXPECT_NE(out.find(" # test@1("), std::string::npos) << out;
    EXPECT_NE(out.find(") : b = 2;\n"), std::string::npos) << out;
    EXPECT_NE(out.find("SP="), std::string::npos);
    EXPECT_NE(out.find("push.e    2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ret.v"), std::string::npos) << out;
    VM_SetInstructionTrace(false);
    EXPECT_EQ(RunTest().find("SP="), std::string::npos);
}

TEST(VMErrStream, KeepsEverythingItIsGiven) {
    // Nothing is dropped: 200 pieces of 1000 characters give a text of 200000 characters.
    TErrStreamConsole stream;
    std::string piece(1000, 'x');
    for (int i = 0; i < 200; ++i) stream.Output("%s", piece.c_str());
    EXPECT_EQ(strlen(stream.Text()), 200000u);
}

}  // namespace
