// What the code generator emits: the instruction words of the format for
// constants, calls, variables and statements, and its limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/code.h"
#include "script/code_error.h"
#include "script/function_table.h"
#include "script/vm_buffer.h"
#include "script/vm_codegen.h"
#include "script/vm_opcodes.h"
#include "vm_support_test.h"

namespace {

// The opcodes and types of a unit's code as "op.t1.t2" strings, in order.
std::vector<std::string> Listing(const CCode& code) {
    std::vector<std::string> out;
    const VMBuffer* buffer = code.Code();
    if (buffer == nullptr) return out;
    for (int32_t pc = 0; pc < buffer->Size(); pc = VM_NextInstruction(buffer->Data(), pc)) {
        uint32_t word = buffer->WordAt(pc);
        std::string text = VM_OpcodeName(VM_Opcode(word));
        const VMOpcodeInfo& info = kVMOpcodeInfo[VM_Opcode(word)];
        if (info.form != FORM_BRANCH) text += VM_TypeSuffix(VM_T1(word));
        if (info.form == FORM_TYPES2) text += VM_TypeSuffix(VM_T2(word));
        out.push_back(text);
    }
    return out;
}

struct Compiled {
    CCode code;
    explicit Compiled(const char* source, bool expression = false) : code(source, expression) {
        vmtest::RegisterBuiltIns();
        EXPECT_TRUE(code.Compile("gen")) << Code_Error_LastText();
    }
    uint32_t Word(int32_t at) const { return code.Code()->WordAt(at); }
};

TEST(VMCodeGen, ConstantsPickTheNarrowestForm) {
    struct Case {
        const char* source;
        uint8_t type;
        int32_t size;  // bytes of the push: word and operand
    };
    const Case cases[] = {{"100", VT_INLINE, 4}, {"-32768", VT_INLINE, 4}, {"40000", VT_INT, 8},
                          {"2147483648", VT_LONG, 12}, {"0.5", VT_DOUBLE, 12}, {"\"text\"", VT_STRING, 8}};
    for (const Case& c : cases) {
        std::string source = std::string("a = ") + c.source + ";";
        Compiled unit(source.c_str());
        uint32_t word = unit.Word(0);
        EXPECT_EQ(VM_Opcode(word), OP_PUSH) << c.source;
        EXPECT_EQ(VM_T1(word), c.type) << c.source;
        EXPECT_EQ(VM_NextInstruction(unit.code.Code()->Data(), 0), c.size) << c.source;
    }
    Compiled small("a = 100;");
    EXPECT_EQ(VM_Immediate(small.Word(0)), 100);
    Compiled text("a = \"text\";");
    EXPECT_STREQ(VM_StringConstant_Get(text.Word(4)), "text");
}

TEST(VMCodeGen, VariableReferences) {
    // A target of an instance id is the immediate with bit 30: 100005 -> 5.
    Compiled instance("a = (100005).b;");
    uint32_t reference = instance.Word(4);
    EXPECT_EQ(VM_Immediate(instance.Word(0)), 5);
    EXPECT_TRUE(reference & kVarRefImmediateTarget);
    EXPECT_TRUE(reference & kVarRefInstanceBase);
    EXPECT_TRUE(reference & kVarRefNoIndex);
    // A target that does not fit the immediate goes through the stack.
    Compiled far("a = (40000).b;");
    EXPECT_EQ((std::vector<std::string>{"push.i", "push.v", "pop.v.v"}), Listing(far.code));
    EXPECT_FALSE(far.Word(12) & kVarRefImmediateTarget);
    // A two-dimensional index: i * 32000 + j.
    Compiled array("a[i, j] = 1;");
    EXPECT_EQ((std::vector<std::string>{"push.e", "push.e", "push.v", "conv.v.i", "push.i", "mul.i.i", "push.v",
                                        "conv.v.i", "add.i.i", "pop.v.i"}),
              Listing(array.code));
}

TEST(VMCodeGen, CallsPushTheirArgumentsLastFirst) {
    Compiled call("test_concat(a, \"b\");");
    EXPECT_EQ((std::vector<std::string>{"push.s", "conv.s.v", "push.v", "call.i", "popz.v"}), Listing(call.code));
    uint32_t word = call.Word(20);
    EXPECT_EQ(VM_Opcode(word), OP_CALL);
    EXPECT_EQ(VM_Immediate(word), 2);
}

TEST(VMCodeGen, StatementShapes) {
    Compiled repeat("repeat (n) x = 1;");
    EXPECT_EQ((std::vector<std::string>{"push.v", "conv.v.i", "dup.i", "push.i", "sle.i.i", "bt", "push.e", "pop.v.i",
                                        "push.i", "sub.i.i", "dup.i", "conv.i.b", "bt", "popz.i"}),
              Listing(repeat.code));
    Compiled with("with (o) { break; }");
    EXPECT_EQ((std::vector<std::string>{"push.v", "conv.v.i", "pushenv", "b", "popenv", "b", "popenv"}),
              Listing(with.code));
    EXPECT_EQ(with.Word(28) >> 16 & 0xFF, kPopEnvUnwind);
    // break and continue outside any loop compile to nothing.
    Compiled loose("break; continue;");
    EXPECT_EQ(loose.code.Code(), nullptr);
    // continue inside a switch inside a loop drops the switched value first.
    Compiled drop("while (1) { switch (s) { case 1: continue; } }");
    std::vector<std::string> listing = Listing(drop.code);
    auto it = std::find(listing.begin(), listing.end(), "popz.v");
    ASSERT_NE(it, listing.end());
    EXPECT_EQ(*(it + 1), "b");
}

TEST(VMCodeGen, CompoundAssignmentAndDebugPairs) {
    Compiled compound("a += 1;\nb = 2;");
    EXPECT_EQ((std::vector<std::string>{"push.v", "push.e", "add.i.v", "pop.v.v", "push.e", "pop.v.i"}),
              Listing(compound.code));
    // One pair per statement: (code offset, source position).
    const VMBuffer* debug = compound.code.DebugTable();
    ASSERT_NE(debug, nullptr);
    ASSERT_EQ(debug->Size(), 16);
    EXPECT_EQ(debug->WordAt(8), 24u);
    EXPECT_EQ(debug->WordAt(12), 8u);
}

// Deeper than the type stack: a compile error, not a write past its end.
TEST(VMCodeGen, TypeStackOverflowIsACompileError) {
    CodeUnitText unit{CODE_PROGRAM, "x"};
    VMCodeGen generator(&unit);
    CodeNode root;
    CodeNode_Init(&root, 0);
    root.kind = NODE_BLOCK;
    CodeNode* assign = CodeNode_AddChild(&root, 0);
    assign->kind = NODE_CALL;
    assign->id = 0;
    // f(g(h(..., 1), 1), 1), 1100 deep: arguments go last first, so every
    // open call holds a value while the next one is compiled, and the stack
    // holds more than 1024 values.  (The parser's nesting limit keeps source
    // text from getting here; a tree from elsewhere must not either.)
    CodeNode* node = assign;
    for (int i = 0; i < 1100; ++i) {
        CodeNode_AddChild(node, 0)->kind = NODE_CALL;
        CodeNode_AddChild(node, 0)->kind = NODE_CONSTANT;
        node = &node->children[0];
    }
    EXPECT_FALSE(generator.EmitProgram(&root));
    EXPECT_TRUE(Code_Error_Flag());
    EXPECT_NE(std::string(Code_Error_LastText()).find("Expression too complex."), std::string::npos);
    VMBuffer* code = nullptr;
    VMBuffer* debug = nullptr;
    generator.Finish(&code, &debug);
    delete code;
    delete debug;
    CodeNode_Free(&root);
    Code_Error_Clear();
}

}  // namespace
