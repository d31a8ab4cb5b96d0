// Code linking over hand-made files (chains the writer never makes: negative
// distances, flags in the operands, broken chains), and the debug file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory_manager.h"
#include "resources/code_link.h"
#include "resources/debug_info.h"
#include "script/code.h"
#include "script/error_report.h"
#include "script/fold.h"
#include "script/function_table.h"
#include "script/variables.h"
#include "script/vm_buffer.h"
#include "script/vm_opcodes.h"
#include "wad_test_util.h"

namespace {

using qmtest::PutU32;
using qmtest::SetU32;

// A native stub with the runtime function signature; its only job is to give test_fn an entry in
// the function table for linking to find.
void Nothing(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*) {}

// The code of entry 0: push.v, pop.v, call, push.s, call (5 instructions of 8 bytes).
constexpr uint32_t kPushVar = 0, kPopVar = 8, kCall1 = 16, kPushString = 24, kCall2 = 32, kCodeLength = 40;
// The flags keep the code sound for the verifier: the push takes nothing
// from the stack, the pop takes the pushed value.
const uint32_t kVarFlagsA = kVarRefImmediateTarget | kVarRefNoIndex;
// The pop's flags add kVarRefInstanceBase to the push's. Linking has to leave all these bits as
// they are next to the id, which the first test checks.
const uint32_t kVarFlagsB = kVarRefNoIndex | kVarRefInstanceBase | kVarRefImmediateTarget;

// What a test changes in the otherwise sound file.
struct Damage {
    // The defaults give a file that links; each test changes one field to cause a single failure.
    std::string functionName = "test_fn";
    std::string variableName = "var_a";
    uint32_t stringIndex = 4;        // "hello"
    int64_t variableFirst = kPopVar;  // code position of VARI's first occurrence (-1: outside the file)
    int32_t unusedCount = 0;          // var_unused's occurrence count (kGlobalVarRecordCount declares it)
};

// Builds a STRG body: a count, one offset slot per text, then for each text its length word, its
// characters and a zero. Slots hold absolute offsets (base plus position), and chars collects each
// text's first-character offset, which other chunks use as string references. Example: with two
// texts at base 16, the list takes 12 bytes, so the first length word is at 28 and its characters
// start at 32.
std::vector<uint8_t> StringsChunk(const std::vector<std::string>& texts, uint32_t base, std::vector<uint32_t>* chars) {
    std::vector<uint8_t> data;
    PutU32(data, static_cast<uint32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) PutU32(data, 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        // The slot gets the offset of the length word, which is appended next at data.size().
        SetU32(data, 4 + 4 * i, base + static_cast<uint32_t>(data.size()));
        PutU32(data, static_cast<uint32_t>(texts[i].size()));
        chars->push_back(base + static_cast<uint32_t>(data.size()));
        data.insert(data.end(), texts[i].begin(), texts[i].end());
        data.push_back(0);
    }
    return data;
}

// STRG, CODE (entry 0 as above, entry 1 empty), VARI (var_a twice, var_unused
// never), FUNC (test_fn twice).  Built twice: the first time only to learn
// where each chunk lands.
std::vector<uint8_t> LinkFile(const Damage& d) {
    // Offsets are 0 in round 0, so the first build only learns where each chunk's data lands.
    // Round 1 rebuilds with real absolute offsets, and the layout stays the same because no
    // chunk's size depends on the offsets.
    std::vector<uint32_t> offsets(4, 0);
    std::vector<uint8_t> file;
    for (int round = 0; round < 2; ++round) {
        std::vector<uint32_t> chars;
        std::vector<uint8_t> strings =
            StringsChunk({"code0", d.variableName, "var_unused", d.functionName, "hello", "code1"}, offsets[0], &chars);
        std::vector<uint8_t> code;
        // The list holds 2 slots. Entry 0 starts right after the 12-byte list, and entry 1 follows
        // entry 0's 8-byte header and its 40 bytes of code.
        PutU32(code, 2);
        PutU32(code, offsets[1] + 12);
        PutU32(code, offsets[1] + 12 + 8 + kCodeLength);
        // Entry 0's code starts after its name and length words, 20 bytes into the data; the code
        // positions used below are relative to it.
        uint32_t codeAt = offsets[1] + 20;
        PutU32(code, chars[0]);
        PutU32(code, kCodeLength);
        // Chains: var_a's first occurrence is the pop, whose distance leads
        // back to the push (-8); test_fn goes forward from call 1 to call 2.
        for (uint32_t word : {VM_Word(OP_PUSH, VT_VAR, 0, 0), kVarFlagsA, VM_Word(OP_POP, VT_VAR, VT_VAR, 0),
                              kVarFlagsB | (static_cast<uint32_t>(-8) & kVarRefIdMask), VM_Word(OP_CALL, VT_INT, 0, 0),
                              kCall2 - kCall1, VM_Word(OP_PUSH, VT_STRING, 0, 0), d.stringIndex,
                              VM_Word(OP_CALL, VT_INT, 0, 0), 0u})
            PutU32(code, word);
        // Entry 1 is named "code1" and has length 0.
        PutU32(code, chars[5]);
        PutU32(code, 0);  // entry 1: no code
        std::vector<uint8_t> vari;
        // Each VARI record is a name reference, an occurrence count and the address of the first
        // occurrence; 0xFFFFFF00 lies far beyond the end of any file this small.
        uint32_t first = d.variableFirst < 0 ? 0xFFFFFF00u : codeAt + static_cast<uint32_t>(d.variableFirst);
        for (uint32_t word : {chars[1], 2u, first, chars[2], static_cast<uint32_t>(d.unusedCount), 0u})
            PutU32(vari, word);
        std::vector<uint8_t> func;
        // The FUNC record gives test_fn 2 occurrences, and the chain starts at call 1, at codeAt +
        // 16.
        for (uint32_t word : {chars[3], 2u, codeAt + kCall1}) PutU32(func, word);
        qmtest::WadBuilder b;
        b.Add("STRG", strings);
        b.Add("CODE", code);
        b.Add("VARI", vari);
        b.Add("FUNC", func);
        // DataOffset is read after all four chunks are added, and round 1 builds with these
        // values.
        for (size_t i = 0; i < 4; ++i) offsets[i] = b.DataOffset(i);
        file = b.Bytes();
    }
    return file;
}

// Link failures are routed here through Code_SetLinkFailureEnd, so tests can compare the exact
// message text.
std::string g_linkMessage;
void RecordLinkFailure(const char* message) { g_linkMessage = message; }

class CodeLinkTest : public WadFixture {
protected:
    void SetUp() override {
        int32_t id;
        // test_fn is registered only when it is absent, because every test's SetUp runs against
        // the same function table.
        if (!Function_Find("test_fn", &id)) Function_Add("test_fn", Nothing, -1);
        Error_SetOptions(false, false);
        Code_SetLinkFailureEnd(RecordLinkFailure);
        g_linkMessage.clear();
    }
    void TearDown() override {
        Code_SetLinkFailureEnd(nullptr);
        Error_SetOptions(true, false);
        Error_Report_Reset();
        WadFixture::TearDown();
    }
    // The operand of the instruction at `pc` of entry 0.
    uint32_t Operand(uint32_t pc) {
        // Entry 0's address comes from the code table. Its code starts 8 bytes in, after the name
        // and length words, and each operand is the word 4 bytes after its opcode word.
        uint32_t entry = Wad_ListSlot(Wad_CodeTable(), 0);
        return Word(entry + 8 + pc + 4);
    }
};

TEST_F(CodeLinkTest, ChainsGetTheRuntimeIdsAndKeepTheOperandFlags) {
    ASSERT_TRUE(BothPasses(LinkFile(Damage()))) << Wad_LastError();
    // Both occurrences of var_a must end up holding the id assigned at load, with the flag bits
    // kept.
    uint32_t variable = static_cast<uint32_t>(Code_Variable_Find("var_a"));
    EXPECT_EQ(Operand(kPushVar), kVarFlagsA | variable) << "reached through a negative distance";
    EXPECT_EQ(Operand(kPopVar), kVarFlagsB | variable);
    int32_t function = -1;
    ASSERT_TRUE(Function_Find("test_fn", &function));
    EXPECT_EQ(Operand(kCall1), static_cast<uint32_t>(function));
    EXPECT_EQ(Operand(kCall2), static_cast<uint32_t>(function));
    // The string push's operand becomes a constant index, and that constant's text is entry 4,
    // "hello".
    EXPECT_STREQ(VM_StringConstant_Get(Operand(kPushString)), "hello");
}

TEST_F(CodeLinkTest, ADeclarationRecordDeclaresItsNameGlobalOnceTheGlobalsExist) {
    // With a count of 0, var_unused is just an unused variable. With kGlobalVarRecordCount, its
    // record declares it, and it becomes global once Variable_Init has made the globals and
    // Code_DeclareLinkedGlobals runs.
    for (int32_t count : {0, kGlobalVarRecordCount}) {
        Damage d;
        d.unusedCount = count;
        ASSERT_TRUE(BothPasses(LinkFile(d))) << Wad_LastError();
        Variable_Init();
        Code_DeclareLinkedGlobals();
        EXPECT_EQ(Variable_IsGlobalVar(Code_Variable_Find("var_unused")), count == kGlobalVarRecordCount) << count;
        EXPECT_FALSE(Variable_IsGlobalVar(Code_Variable_Find("var_a")));
    }
    // Resets the globals so later tests do not see var_unused as global.
    Variable_Init();
}

TEST_F(CodeLinkTest, CodeUnitsComeFromTheCodeTable) {
    ASSERT_TRUE(BothPasses(LinkFile(Damage()))) << Wad_LastError();
    // The two entries are code0 and the empty code1.
    EXPECT_EQ(Code_EntryCount(), 2);
    CCode* unit = Code_FromIndex(0, false);
    ASSERT_NE(unit, nullptr);
    EXPECT_STREQ(unit->Name(), "code0");
    ASSERT_NE(unit->Code(), nullptr);
    EXPECT_EQ(unit->Code()->Size(), static_cast<int32_t>(kCodeLength));
    EXPECT_STREQ(unit->Source(), "") << "no debug file";
    delete unit;
    CCode* empty = Code_FromIndex(1, false);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Code(), nullptr) << "a length of 0 is not walked";
    delete empty;
    // Indices outside 0 to 1 give null.
    EXPECT_EQ(Code_FromIndex(2, false), nullptr);
    EXPECT_EQ(Code_FromIndex(-1, false), nullptr);
}

TEST_F(CodeLinkTest, UnknownNamesEndTheLoadWithTheirMessage) {
    Damage function;
    function.functionName = "no_such_fn";
    // Function names are resolved only in pass 2, so pass 1 succeeds and pass 2 fails, and the
    // error is also fatal.
    ASSERT_TRUE(Pass1(LinkFile(function)));
    EXPECT_FALSE(Pass2());
    EXPECT_EQ(g_linkMessage, "Error on load\nUnable to find function no_such_fn\n");
    EXPECT_TRUE(Error_Fatal());

    Error_Report_Reset();
    g_linkMessage.clear();
    Damage variable;
    // An empty variable name already fails pass 1, and the message shows the name as empty.
    variable.variableName = "";
    EXPECT_FALSE(Pass1(LinkFile(variable)));
    EXPECT_EQ(g_linkMessage, "Error on load\nUnable to find variable \n");
}

TEST_F(CodeLinkTest, BrokenChainsAndStringIndicesAreDamagedFiles) {
    Damage outside;
    // A first occurrence outside the file fails pass 1, and the damage message names occurrence 0.
    outside.variableFirst = -1;
    EXPECT_FALSE(Pass1(LinkFile(outside)));
    EXPECT_NE(std::string(Wad_LastError()).find("occurrence 0 of VARI var_a lies outside the code"), std::string::npos)
        << Wad_LastError();

    Damage string;
    // String index 99 is past the six strings. Pass 2 reports this as damage through Wad_LastError
    // and does not use the link-failure path.
    string.stringIndex = 99;
    ASSERT_TRUE(Pass1(LinkFile(string)));
    EXPECT_FALSE(Pass2());
    EXPECT_NE(std::string(Wad_LastError()).find("names string 99"), std::string::npos) << Wad_LastError();
    EXPECT_EQ(g_linkMessage, "") << "damage is not an unknown name";
}

TEST_F(CodeLinkTest, LinkingRunsOncePerBlock) {
    ASSERT_TRUE(BothPasses(LinkFile(Damage()))) << Wad_LastError();
    // After the first pass 2 the operands hold ids, not distances. Following them again as chains
    // would rewrite them, so unchanged values show the block is linked only once.
    uint32_t call = Operand(kCall2);
    uint32_t text = Operand(kPushString);
    // A second pass 2 over the same block must not follow ids as distances.
    ASSERT_TRUE(Pass2()) << Wad_LastError();
    EXPECT_EQ(Operand(kCall2), call);
    EXPECT_EQ(Operand(kPushString), text);
}

// ---- the debug file --------------------------------------------------------------

TEST(DebugInfoTest, TheDebugFileSitsBesideTheGameFile) {
    // The extension after the last dot in the file-name part is replaced by zzdebug. A name with
    // no extension gets no debug path, even when a folder name holds a dot, with either kind of
    // separator.
    struct Case {
        const char* game;
        const char* debug;  // null: none
    };
    const Case cases[] = {
        {"game.win", "game.zzdebug"},
        {"/a/b/game.win", "/a/b/game.zzdebug"},
        {"/a/b/game.tar.win", "/a/b/game.tar.zzdebug"},
        {"/a/b/game", nullptr},
        {"/a/v1.2/game", nullptr},  // a dot in a folder name is no extension
        {"C:\\v1.2\\game", nullptr},
    };
    for (const Case& c : cases) {
        char out[256];
        bool made = Debug_PathFor(c.game, out, sizeof out);
        EXPECT_EQ(made, c.debug != nullptr) << c.game;
        if (made && c.debug != nullptr) {
            EXPECT_STREQ(out, c.debug) << c.game;
        }
    }
    // Eight bytes cannot hold "game.zzdebug" plus its terminator, which needs 13.
    char tiny[8];
    EXPECT_FALSE(Debug_PathFor("game.win", tiny, sizeof tiny)) << "a result that does not fit is refused";
}

// A debug file: SCPT with texts for entries 0 and 1; DBGI (when asked) with
// 2 pairs for entry 0 and none for entry 1.
std::vector<uint8_t> DebugFile(bool withPairs) {
    // Built twice, like LinkFile, so the second round writes real absolute offsets.
    std::vector<uint8_t> file;
    std::vector<uint32_t> offsets(3, 0);
    for (int round = 0; round < 2; ++round) {
        std::vector<uint32_t> chars;
        std::vector<uint8_t> strings = StringsChunk({"a = 1;", "b = 2;"}, offsets[0], &chars);
        std::vector<uint8_t> sources;
        // SCPT holds count 2 and slots to two 4-byte records right after the 12-byte list, and
        // each record is a reference to a source text.
        for (uint32_t word : {2u, offsets[1] + 12, offsets[1] + 16, chars[0], chars[1]}) PutU32(sources, word);
        std::vector<uint8_t> pairs;
        // DBGI holds count 2, with entry 0 at +12 and entry 1 at +32. Entry 0 is a pair count of 2
        // followed by the pairs (0, 0) and (4, 3), 20 bytes in all, so entry 1 begins at +32 and
        // holds a count of 0.
        for (uint32_t word : {2u, offsets[2] + 12, offsets[2] + 32, 2u, 0u, 0u, 4u, 3u, 0u}) PutU32(pairs, word);
        qmtest::WadBuilder b;
        b.Add("STRG", strings);
        b.Add("SCPT", sources);
        if (withPairs) b.Add("DBGI", pairs);
        for (size_t i = 0; i < 3; ++i) offsets[i] = b.DataOffset(i);
        file = b.Bytes();
    }
    return file;
}

void LoadDebug(const std::vector<uint8_t>& bytes) {
    // Debug_Load is given a MEM_ALLOC copy of the bytes, and the test keeps no pointer to that
    // block.
    auto* block = static_cast<uint8_t*>(MEM_ALLOC(bytes.size()));
    memcpy(block, bytes.data(), bytes.size());
    Debug_Load(block, static_cast<uint32_t>(bytes.size()));
}

TEST(DebugInfoTest, SourcesAndPairsByCodeIndex) {
    LoadDebug(DebugFile(false));
    EXPECT_STREQ(Debug_SourceText(0), "a = 1;");
    EXPECT_STREQ(Debug_SourceText(1), "b = 2;");
    EXPECT_EQ(Debug_SourceText(2), nullptr) << "beyond the list: no source";
    int32_t bytes = -1;
    EXPECT_EQ(Debug_Pairs(0, &bytes), nullptr) << "only SCPT: no debug data";
    EXPECT_EQ(bytes, 0);

    LoadDebug(DebugFile(true));
    uint8_t* pairs = Debug_Pairs(0, &bytes);
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(bytes, 16);
    uint32_t second[2];
    // Each pair is two 32-bit words, so the second pair starts 8 bytes in.
    memcpy(second, pairs + 8, 8);
    EXPECT_EQ(second[0], 4u);
    EXPECT_EQ(second[1], 3u);
    EXPECT_NE(Debug_Pairs(1, &bytes), nullptr);
    EXPECT_EQ(bytes, 0) << "a DBGI entry with no pairs";
    EXPECT_EQ(Debug_Pairs(7, &bytes), nullptr);

    std::vector<uint8_t> damaged = DebugFile(true);
    SetU32(damaged, 4, 5);  // the length word no longer matches: nothing is read
    LoadDebug(damaged);
    EXPECT_EQ(Debug_SourceText(0), nullptr);
    Debug_Free();
    EXPECT_EQ(Debug_SourceText(0), nullptr);
}

TEST_F(CodeLinkTest, CodeUnitsTakeTheirSourceAndPairsFromTheDebugFile) {
    ASSERT_TRUE(BothPasses(LinkFile(Damage()))) << Wad_LastError();
    // The debug file is loaded after linking, and Code_FromIndex gives entry 0 its source and
    // pairs by code index.
    LoadDebug(DebugFile(true));
    CCode* unit = Code_FromIndex(0, false);
    ASSERT_NE(unit, nullptr);
    EXPECT_STREQ(unit->Source(), "a = 1;");
    ASSERT_NE(unit->DebugTable(), nullptr);
    EXPECT_EQ(unit->DebugTable()->Size(), 16);
    delete unit;
    Debug_Free();
}

}  // namespace
