// The verifier: code the generator makes passes; hand-made buffers that
// would make the VM read memory as the wrong thing are refused with the
// reason.  End to end, a precompiled game with one changed operand is
// refused at load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/function_table.h"
#include "script/vm_buffer.h"
#include "script/vm_opcodes.h"
#include "script/vm_verify.h"
#include "support/test_support.h"

namespace {

using Words = std::vector<uint32_t>;

// The words are handed over as raw bytes in host order, four per word; the result is "ok" or the
// verifier's error text.
std::string Verify(const Words& words) {
    char error[256];
    bool ok = VM_Verify(reinterpret_cast<const uint8_t*>(words.data()), static_cast<int32_t>(words.size() * 4),
                        error, sizeof error);
    return ok ? "ok" : error;
}

// The second word of a local variable access; the cases put it after every VT_VAR push and pop
// that needs one.
constexpr uint32_t kLocalNoIndex = kVarRefImmediateTarget | kVarRefNoIndex | 100000;
uint32_t Word(uint8_t op, uint8_t t1, uint8_t t2 = 0, int32_t immediate = 0) { return VM_Word(op, t1, t2, immediate); }
uint32_t Branch(uint8_t op, int32_t words) { return VM_BranchWord(op, words); }

struct VerifyCase {
    const char* name;
    Words words;
    // Compared as a substring of the result, so only a distinctive part of the reason needs to
    // appear.
    const char* expected;  // "ok", or a part of the reason
};

// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const VerifyCase& c, std::ostream* out) { *out << c.name; }

const uint32_t kPushLocal = Word(OP_PUSH, VT_VAR, 0, -7);

const VerifyCase kCases[] = {
    {"empty", {}, "ok"},
    {"push_and_store_a_local", {Word(OP_PUSH, VT_INLINE, 0, 5), Word(OP_CONV, VT_INT, VT_VAR), Word(OP_POP, VT_VAR, VT_VAR, -7), kLocalNoIndex}, "ok"},
    {"an_expression_leaves_its_value", {kPushLocal, kLocalNoIndex}, "ok"},
    {"unknown_opcode", {0x01000000}, "unknown opcode 1"},
    {"operand_cut_off", {Word(OP_PUSH, VT_DOUBLE), 0}, "past the end"},
    {"pop_from_an_empty_stack", {Word(OP_POPZ, VT_VAR)}, "the stack is empty"},
    // A number where the instruction says variable: the VM would free its bits as a text.
    {"number_taken_for_a_variable", {Word(OP_PUSH, VT_INLINE, 0, 1), Word(OP_POPZ, VT_VAR)}, "another kind of value"},
    {"number_taken_for_a_string", {Word(OP_PUSH, VT_INLINE, 0, 1), Word(OP_RET, VT_STRING)}, "another kind of value"},
    {"string_constant_outside_the_table", {Word(OP_PUSH, VT_STRING), 0x7fffffff}, "does not exist"},
    {"float_push", {Word(OP_PUSH, VT_FLOAT), 0}, "push of type 1"},
    {"dup_of_more_than_the_stack_holds", {kPushLocal, kLocalNoIndex, Word(OP_DUP, VT_VAR, 0, 7)}, "the stack is empty"},
    {"call_with_more_arguments_than_pushed", {Word(OP_CALL, VT_INT, 0, 5), kScriptIdBase}, "the stack is empty"},
    {"call_with_seventeen_arguments", {Word(OP_CALL, VT_INT, 0, 17), 0}, "17 arguments"},
    {"call_of_a_built_in_that_does_not_exist", {Word(OP_CALL, VT_INT, 0, 0), 99999}, "does not exist"},
    {"branch_outside_the_code", {Branch(OP_B, 100)}, "outside the code"},
    {"branch_before_the_start", {Branch(OP_B, -1)}, "outside the code"},
    {"branch_into_an_operand", {Branch(OP_B, 2), Word(OP_PUSH, VT_INT), 0, Word(OP_POPZ, VT_INT)}, "into an instruction"},
    {"popenv_without_pushenv", {Branch(OP_POPENV, 0)}, "without an environment"},
    {"popenv_over_a_value", {Word(OP_PUSH, VT_INLINE, 0, -3), Branch(OP_PUSHENV, 4), kPushLocal, kLocalNoIndex,
                             Branch(OP_POPENV, -2), Word(OP_EXIT, 0)}, "without an environment"},
    {"with_statement", {Word(OP_PUSH, VT_INLINE, 0, -3), Branch(OP_PUSHENV, 1), Branch(OP_POPENV, 0)}, "ok"},
    {"paths_meet_with_different_stacks",
     {Word(OP_PUSH, VT_INLINE, 0, 1), Branch(OP_BT, 2), Word(OP_PUSH, VT_INLINE, 0, 2), Word(OP_EXIT, 0)},
     "different stacks"},
    {"code_ends_with_a_number_on_top", {Word(OP_PUSH, VT_INLINE, 0, 1)}, "ends with a value"},
    {"code_ends_inside_an_environment", {Word(OP_PUSH, VT_INLINE, 0, -3), Branch(OP_PUSHENV, 1)}, "ends with a value"},
};

class VerifierCases : public testing::TestWithParam<VerifyCase> {};

// Each case passes when its expected text appears anywhere in what Verify returns.
TEST_P(VerifierCases, AcceptOrRefuseWithTheReason) {
    const VerifyCase& c = GetParam();
    std::string result = Verify(c.words);
    EXPECT_NE(result.find(c.expected), std::string::npos) << result;
}

INSTANTIATE_TEST_SUITE_P(Buffers, VerifierCases, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Verifier, ABuiltInCalledWithTheWrongCountIsRefused) {
    int32_t id;
    // The built-in is added once per process; a later run in the same process finds it and reuses
    // its id.
    if (!Function_Find("verify_two", &id)) {
        Function_Add("verify_two", [](ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}, 2);
        ASSERT_TRUE(Function_Find("verify_two", &id));
    }
    uint32_t call = Word(OP_CALL, VT_INT, 0, 1);
    // One pushed argument against a registered count of 2 is refused with the counts, while two
    // pushes pass below.
    EXPECT_NE(Verify({kPushLocal, kLocalNoIndex, call, static_cast<uint32_t>(id)}).find("takes 2 arguments, not 1"),
              std::string::npos);
    Words two = {kPushLocal, kLocalNoIndex, kPushLocal, kLocalNoIndex, Word(OP_CALL, VT_INT, 0, 2),
                 static_cast<uint32_t>(id)};
    EXPECT_EQ(Verify(two), "ok");
}

// A precompiled game whose code had one word changed is refused at load.
TEST(Verifier, ADamagedPrecompiledGameIsRefusedAtLoad) {
    const char* project = R"({"name": "g", "precompile": true,
      "scripts": [{"name": "scr_two", "code": "return argument0 + argument1;"}],
      "objects": [{"name": "obj_t", "events": [{"type": "create", "code":
        "var s; s = scr_two(1, 2); with (all) { s += 1; } repeat (2) { s += 0; } show_debug_message(string(s)); game_end();"}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_t"}]}]})";
    std::vector<uint8_t> game = qmtest::PackBytes(project);
    size_t code = qmtest::FindChunk(game, "CODE");
    // FindChunk gives 0 when the chunk is missing, so the scan below would have nothing to change.
    ASSERT_NE(code, 0u);
    // The chunk's entries hold the code words; each change (in a fresh copy):
    // the first call's argument count, the first pushenv into a popenv, the
    // first dup's count.
    const struct {
        const char* name;
        uint8_t opcode;
    } kChanges[] = {{"argument_count", OP_CALL}, {"environment", OP_PUSHENV}, {"dup_count", OP_DUP}};
    for (const auto& change : kChanges) {
        std::vector<uint8_t> bytes = game;
        bool changed = false;
        // Scans four-byte words from eight bytes past the chunk's offset and stops after the first
        // change.
        for (size_t at = code + 8; at + 4 <= bytes.size() && !changed; at += 4) {
            uint32_t word;
            memcpy(&word, &bytes[at], 4);
            if (VM_Opcode(word) != change.opcode || (word & 0xFF00u) != 0) continue;
            // The first word with the wanted opcode in its top byte and bits 8 to 15 clear is
            // changed: pushenv becomes popenv with its low 24 bits kept, and any other match gets
            // 9 as its low 16 bits.
            if (change.opcode == OP_PUSHENV)
                word = (word & 0x00FFFFFFu) | (uint32_t(OP_POPENV) << 24);
            else
                word = (word & 0xFFFF0000u) | 9u;  // nine arguments, or ten copies
            memcpy(&bytes[at], &word, 4);
            changed = true;
        }
        // Fails when no word matched, so each change is known to have reached the game.
        ASSERT_TRUE(changed) << change.name;
        qmtest::TempDir dir;
        qmtest::WriteBytes(dir.File("g.win"), bytes);
        qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", dir.File("g.win")});
        // The runtime must stop with exit code 1 and report the malformed instruction rather than
        // run the damaged code.
        EXPECT_EQ(run.exitCode, 1) << change.name << "\n" << run.output;
        EXPECT_NE(run.output.find("Instruction malformed"), std::string::npos) << change.name << "\n" << run.output;
    }
    qmtest::TempDir dir;
    qmtest::WriteBytes(dir.File("g.win"), game);
    qmtest::RunResult sound = qmtest::Run({qmtest::RuntimePath(), "-game", dir.File("g.win")});
    EXPECT_EQ(sound.exitCode, 0) << sound.output;
    // The undamaged game must run: scr_two(1, 2) gives 3, with (all) over the room's single
    // instance adds 1, repeat adds 0, so "4" is printed on its own line.
    EXPECT_NE(sound.output.find("\n4\n"), std::string::npos) << sound.output;
}

}  // namespace
