// Phase 3: the recursive-descent parser, symbols to code tree.
//
// Every parse function takes the index of its first symbol and the node to
// build into (which holds nothing), and returns the index after what it
// consumed.  After an error is recorded every caller returns at once; the
// half-built nodes belong to the root and are freed with it.
#include "script/parser.h"

#include "script/fold.h"
#include "script/function_table.h"

namespace {

// The shared state of one parse: a read-only view of the symbol array plus the current nesting
// depth.
struct Parser {
    const CodeUnitText* code;
    const Symbol* symbols;
    int32_t count;
    // Deeper raises this and DepthScope restores it. It therefore measures the current chain of
    // recursion, not the total number of nodes built.
    int32_t depth;
};

// One level of nesting deeper; false (and the error recorded) past the
// limit.  Callers save p.depth before and restore it when they return.
bool Deeper(Parser& p, int32_t position) {
    // The counter is raised even when the limit is passed. The caller's DepthScope still undoes
    // it.
    if (++p.depth <= kMaxNestingDepth) return true;
    Code_Error(p.code, position, "Code nested too deeply.");
    return false;
}

// Restores the nesting depth when a parse function returns.
class DepthScope {
public:
    // Every function that calls Deeper creates one of these first. Any increments it makes,
    // including the one per operator inside loops, are then undone when it returns.
    explicit DepthScope(Parser& p) : p_(p), saved_(p.depth) {}
    ~DepthScope() { p_.depth = saved_; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    Parser& p_;
    int32_t saved_;
};

// Reads the error flag that StartParser clears. Once any Code_Error is recorded, every caller up
// the chain sees it and stops.
bool Failed() { return Code_Error_Flag(); }

// The symbol at i; past the end the last one, which is always TOKEN_END.
const Symbol& At(const Parser& p, int32_t i) { return p.symbols[i < p.count ? i : p.count - 1]; }
int32_t KindAt(const Parser& p, int32_t i) { return At(p, i).kind; }
int32_t PosAt(const Parser& p, int32_t i) { return At(p, i).position; }

// Returns i unchanged so a caller can return the result as its own next index.
int32_t Error(Parser& p, int32_t i, const char* message) {
    Code_Error(p.code, PosAt(p, i), message);
    return i;
}

// Consumes the symbol at i when it has kind, else records message there.
int32_t Expect(Parser& p, int32_t i, int32_t kind, const char* message) {
    if (KindAt(p, i) != kind) return Error(p, i, message);
    return i + 1;
}

int32_t SkipOptional(const Parser& p, int32_t i, int32_t kind) { return KindAt(p, i) == kind ? i + 1 : i; }

int32_t ParseStatement(Parser& p, int32_t i, CodeNode* node);
int32_t ParseExpression(Parser& p, int32_t i, CodeNode* node);
int32_t ParsePostfix(Parser& p, int32_t i, CodeNode* node);

// Makes node a node of kind at position holding nothing else yet.
void Begin(CodeNode* node, int32_t kind, int32_t position) {
    CodeNode_Init(node, position);
    node->kind = kind;
}

// ---- expressions ---------------------------------------------------------

void MakeConstant(CodeNode* node, const Symbol& symbol) {
    Begin(node, NODE_CONSTANT, symbol.position);
    // The node gets the symbol's value through ScriptValue_Copy, and the symbol list stays as it
    // was.
    ScriptValue_Copy(&node->value, &symbol.value);
}

void MakeRealConstant(CodeNode* node, double real, int32_t position) {
    Begin(node, NODE_CONSTANT, position);
    node->value.real = real;
}

int32_t ParseArguments(Parser& p, int32_t i, CodeNode* node) {
    // f() consumes the ")" and leaves the call node with no children.
    if (KindAt(p, i) == TOKEN_CLOSE) return i + 1;
    for (;;) {
        // Each argument becomes a new child, added before parsing and positioned at the argument's
        // first symbol.
        i = ParseExpression(p, i, CodeNode_AddChild(node, PosAt(p, i)));
        if (Failed()) return i;
        int32_t kind = KindAt(p, i);
        if (kind == TOKEN_CLOSE) return i + 1;
        if (kind == TOKEN_END) return Error(p, i, "Symbol ) expected.");
        if (kind != TOKEN_COMMA) return Error(p, i, "Symbol , or ) expected.");
        i++;
    }
}

bool ArgumentCountFits(int32_t id, int32_t count) {
    // A negative expected count accepts any number up to kMaxCallArguments. Otherwise the count
    // must match exactly: 3 arguments to a 2-argument function fail.
    if (count > kMaxCallArguments) return false;
    int32_t expected = Function_ArgCount(id);
    return expected < 0 || expected == count;
}

int32_t ParseCall(Parser& p, int32_t i, CodeNode* node) {
    if (KindAt(p, i) != SYMBOL_FUNCTION) return Error(p, i, "Function name expected.");
    Begin(node, NODE_CALL, PosAt(p, i));
    node->id = At(p, i).id;
    i = Expect(p, i + 1, TOKEN_OPEN, "Symbol ( expected.");
    if (Failed()) return i;
    i = ParseArguments(p, i, node);
    if (Failed()) return i;
    if (!ArgumentCountFits(node->id, node->child_count)) {
        // The error points at i - 1, the ")" just consumed.
        return Error(p, i - 1, "Wrong number of arguments to function or script.");
    }
    return i;
}

int32_t ParseIndices(Parser& p, int32_t i, CodeNode* node) {
    for (;;) {
        // Child 0 is the target constant, so 3 children means two indices are already parsed. In
        // a[1,2,3] the error lands on the 3.
        if (node->child_count == 3) return Error(p, i, "Only 1- and 2-dimensional arrays are supported.");
        i = ParseExpression(p, i, CodeNode_AddChild(node, PosAt(p, i)));
        if (Failed()) return i;
        int32_t kind = KindAt(p, i);
        if (kind == TOKEN_CLOSE_INDEX) return i + 1;
        if (kind == TOKEN_END) return Error(p, i, "Symbol ] expected.");
        if (kind != TOKEN_COMMA) return Error(p, i, "Symbol , or ] expected.");
        i++;
    }
}

// A variable gets the constant target -6 (not specified) as child 0.
int32_t ParseVariable(Parser& p, int32_t i, CodeNode* node) {
    if (KindAt(p, i) != SYMBOL_VARIABLE) return Error(p, i, "Variable name expected.");
    Begin(node, NODE_VARIABLE, PosAt(p, i));
    node->id = At(p, i).id;
    MakeRealConstant(CodeNode_AddChild(node, PosAt(p, i)), TARGET_NOT_SPECIFIED, PosAt(p, i));
    i++;
    // Without "[" the variable keeps its single target child.
    if (KindAt(p, i) != TOKEN_OPEN_INDEX) return i;
    return ParseIndices(p, i + 1, node);
}

bool IsUnaryOperator(int32_t kind) {
    return kind == TOKEN_NOT || kind == TOKEN_PLUS || kind == TOKEN_MINUS || kind == TOKEN_BIT_NOT;
}

int32_t ParseUnary(Parser& p, int32_t i, CodeNode* node) {
    DepthScope scope(p);
    if (!Deeper(p, PosAt(p, i))) return i;
    Begin(node, NODE_UNARY, PosAt(p, i));
    node->id = KindAt(p, i);
    // The operand is a postfix expression, not a full expression, so a unary operator binds
    // tighter than any binary one. -a*b is (-a)*b, -a.b negates a.b, and --x nests two unary
    // nodes.
    return ParsePostfix(p, i + 1, CodeNode_AddChild(node, PosAt(p, i + 1)));
}

int32_t ParseParenthesised(Parser& p, int32_t i, CodeNode* node) {
    // Parentheses build no node of their own. The inner expression is written straight into node.
    i = ParseExpression(p, i + 1, node);
    if (Failed()) return i;
    return Expect(p, i, TOKEN_CLOSE, "Symbol ) expected.");
}

int32_t ParsePrimary(Parser& p, int32_t i, CodeNode* node) {
    int32_t kind = KindAt(p, i);
    if (kind == SYMBOL_CONSTANT) {
        MakeConstant(node, At(p, i));
        return i + 1;
    }
    if (kind == SYMBOL_FUNCTION) return ParseCall(p, i, node);
    if (kind == SYMBOL_VARIABLE) return ParseVariable(p, i, node);
    if (kind == TOKEN_OPEN) return ParseParenthesised(p, i, node);
    if (IsUnaryOperator(kind)) return ParseUnary(p, i, node);
    return Error(p, i, "Unexpected symbol in expression.");
}

// a.b.c: each "." makes the variable after it a node whose target child is
// everything parsed so far (c at b, b at a).
int32_t ParsePostfix(Parser& p, int32_t i, CodeNode* node) {
    DepthScope scope(p);
    i = ParsePrimary(p, i, node);
    while (!Failed() && KindAt(p, i) == TOKEN_DOT) {
        // Each "." adds one level of depth, so long chains hit the nesting limit.
        if (!Deeper(p, PosAt(p, i))) return i;
        CodeNode target;
        CodeNode_Move(&target, node);
        // ParseVariable rebuilds node as the new variable, with a fresh target constant as child
        // 0. That constant is then freed and replaced by the saved left side. Example: a.b ends as
        // variable b whose child 0 is variable a.
        i = ParseVariable(p, i + 1, node);
        if (Failed()) {
            // target is detached from the root at this point, so the root would not free it; it is
            // freed here.
            CodeNode_Free(&target);
            return i;
        }
        CodeNode_Free(&node->children[0]);
        CodeNode_Move(&node->children[0], &target);
    }
    return i;
}

// The binary levels, loosest first.  Every level is left-associative.
constexpr int32_t kLevelOperators[][8] = {
    {TOKEN_AND, TOKEN_OR, TOKEN_XOR},
    {TOKEN_LESS, TOKEN_LESS_EQUAL, TOKEN_EQUAL, TOKEN_ASSIGN, TOKEN_NOT_EQUAL, TOKEN_GREATER_EQUAL, TOKEN_GREATER},
    {TOKEN_BIT_OR, TOKEN_BIT_AND, TOKEN_BIT_XOR},
    {TOKEN_SHIFT_LEFT, TOKEN_SHIFT_RIGHT},
    {TOKEN_PLUS, TOKEN_MINUS},
    {TOKEN_TIMES, TOKEN_DIVIDE, TOKEN_DIV, TOKEN_MOD},
};
constexpr int32_t kLevelCount = static_cast<int32_t>(sizeof(kLevelOperators) / sizeof(kLevelOperators[0]));

bool IsLevelOperator(int32_t level, int32_t kind) {
    for (int32_t op : kLevelOperators[level]) {
        // Shorter rows are padded with zeros, which are skipped so a kind of 0 never matches.
        if (op != 0 && op == kind) return true;
    }
    return false;
}

int32_t ParseLevel(Parser& p, int32_t i, CodeNode* node, int32_t level) {
    // Past the tightest level, the operand is a postfix expression.
    if (level == kLevelCount) return ParsePostfix(p, i, node);
    DepthScope scope(p);
    i = ParseLevel(p, i, node, level + 1);
    while (!Failed() && IsLevelOperator(level, KindAt(p, i))) {
        // Each operator of a chain deepens the tree by one.
        if (!Deeper(p, PosAt(p, i))) return i;
        CodeNode left;
        // The loop makes chains left-associative: a - b - c first becomes binary(-, a, b), then
        // binary(-, that, c). The right operand is parsed one level tighter, so a + b * c puts b *
        // c under the +, and a < b && c puts a < b under the &&.
        CodeNode_Move(&left, node);
        Begin(node, NODE_BINARY, PosAt(p, i));
        node->id = KindAt(p, i);
        // The left child keeps the position of the node it was moved from.
        CodeNode_Move(CodeNode_AddChild(node, left.position), &left);
        i = ParseLevel(p, i + 1, CodeNode_AddChild(node, PosAt(p, i + 1)), level + 1);
    }
    return i;
}

int32_t ParseExpression(Parser& p, int32_t i, CodeNode* node) {
    DepthScope scope(p);
    // Each expression counts one level on top of those its operators add.
    if (!Deeper(p, PosAt(p, i))) return i;
    return ParseLevel(p, i, node, 0);
}

// ---- statements ----------------------------------------------------------

// Statements of a block or switch up to "}" (consumed); the end of the code
// first reports the missing brace.
int32_t ParseStatementsToBrace(Parser& p, int32_t i, CodeNode* node) {
    for (;;) {
        int32_t kind = KindAt(p, i);
        if (kind == TOKEN_END_BLOCK) return i + 1;
        // Reaching the end of the code before "}" is an error, since the brace is never optional
        // here.
        if (kind == TOKEN_END) return Error(p, i, "Symbol  } expected.");
        i = ParseStatement(p, i, CodeNode_AddChild(node, PosAt(p, i)));
        if (Failed()) return i;
    }
}

int32_t ParseBlock(Parser& p, int32_t i, CodeNode* node) {
    // The symbol at i is not checked. Callers reach this only on TOKEN_BEGIN, and the "{" gives
    // the block its position.
    Begin(node, NODE_BLOCK, PosAt(p, i));
    return ParseStatementsToBrace(p, i + 1, node);
}

// Parses an expression then a statement as the next two children.
int32_t ParseExpressionChild(Parser& p, int32_t i, CodeNode* node) {
    return ParseExpression(p, i, CodeNode_AddChild(node, PosAt(p, i)));
}

int32_t ParseStatementChild(Parser& p, int32_t i, CodeNode* node) {
    return ParseStatement(p, i, CodeNode_AddChild(node, PosAt(p, i)));
}

int32_t ParseIf(Parser& p, int32_t i, CodeNode* node) {
    Begin(node, NODE_IF, PosAt(p, i));
    i = ParseExpressionChild(p, i + 1, node);
    if (Failed()) return i;
    // Children: the condition, the then-statement and, only when else follows, the else-statement,
    // so an if has 2 or 3 children.
    i = ParseStatementChild(p, SkipOptional(p, i, TOKEN_THEN), node);
    if (Failed() || KindAt(p, i) != TOKEN_ELSE) return i;
    return ParseStatementChild(p, i + 1, node);
}

// while and with: the word, an expression, an optional "do", a statement.
int32_t ParseHeadedLoop(Parser& p, int32_t i, CodeNode* node, int32_t kind) {
    Begin(node, kind, PosAt(p, i));
    i = ParseExpressionChild(p, i + 1, node);
    if (Failed()) return i;
    // Children are the expression then the body. The same shape serves NODE_WHILE and NODE_WITH.
    return ParseStatementChild(p, SkipOptional(p, i, TOKEN_DO), node);
}

int32_t ParseDo(Parser& p, int32_t i, CodeNode* node) {
    Begin(node, NODE_DO, PosAt(p, i));
    i = ParseStatementChild(p, i + 1, node);
    if (Failed()) return i;
    i = Expect(p, i, TOKEN_UNTIL, "Keyword until expected.");
    if (Failed()) return i;
    // Children run in source order, the body and then the until condition, the reverse of while.
    return ParseExpressionChild(p, i, node);
}

int32_t ParseFor(Parser& p, int32_t i, CodeNode* node) {
    Begin(node, NODE_FOR, PosAt(p, i));
    i = Expect(p, i + 1, TOKEN_OPEN, "Symbol ( expected.");
    // Four children in order: the initialiser statement, the condition, the step statement and the
    // body. Each step runs only while no error has been recorded.
    if (!Failed()) i = ParseStatementChild(p, i, node);
    if (!Failed()) i = ParseExpressionChild(p, SkipOptional(p, i, TOKEN_SEMICOLON), node);
    if (!Failed()) i = ParseStatementChild(p, SkipOptional(p, i, TOKEN_SEMICOLON), node);
    if (!Failed()) i = Expect(p, i, TOKEN_CLOSE, "Symbol ) expected.");
    if (!Failed()) i = ParseStatementChild(p, i, node);
    return i;
}

int32_t ParseRepeat(Parser& p, int32_t i, CodeNode* node) {
    Begin(node, NODE_REPEAT, PosAt(p, i));
    i = ParseExpressionChild(p, i + 1, node);
    if (Failed()) return i;
    // No separator sits between the count and the body: repeat 3 x += 1 is accepted.
    return ParseStatementChild(p, i, node);
}

int32_t ParseReturn(Parser& p, int32_t i, CodeNode* node) {
    Begin(node, NODE_RETURN, PosAt(p, i));
    // An expression is required, so "return;" fails with the unexpected-symbol error at the ";".
    return ParseExpressionChild(p, i + 1, node);
}

int32_t ParseSwitch(Parser& p, int32_t i, CodeNode* node) {
    Begin(node, NODE_SWITCH, PosAt(p, i));
    i = ParseExpressionChild(p, i + 1, node);
    if (Failed()) return i;
    i = Expect(p, i, TOKEN_BEGIN, "Symbol {  expected.");
    if (Failed()) return i;
    // case and default are ordinary statements among the switch's children. The tree does not
    // group the statements that follow a case under it.
    return ParseStatementsToBrace(p, i, node);
}

int32_t ParseCase(Parser& p, int32_t i, CodeNode* node) {
    Begin(node, NODE_CASE, PosAt(p, i));
    i = ParseExpressionChild(p, i + 1, node);
    if (Failed()) return i;
    // The case node holds only its value. The statements after it are siblings in the switch.
    return Expect(p, i, TOKEN_COLON, "Symbol : expected.");
}

int32_t ParseDefault(Parser& p, int32_t i, CodeNode* node) {
    Begin(node, NODE_DEFAULT, PosAt(p, i));
    return Expect(p, i + 1, TOKEN_COLON, "Symbol : expected.");
}

// var and globalvar: names, each optionally followed by ","; the list ends
// at the first symbol that is not a variable.
int32_t ParseDeclaration(Parser& p, int32_t i, CodeNode* node, int32_t kind) {
    Begin(node, kind, PosAt(p, i));
    // The commas are optional, so "var a b" declares both names. A "var" with no names gives a
    // node with no children.
    for (i++; KindAt(p, i) == SYMBOL_VARIABLE; i = SkipOptional(p, i + 1, TOKEN_COMMA)) {
        const Symbol& name = At(p, i);
        if (name.id < kUserVariableIdBase) return Error(p, i, "Cannot redeclare a builtin variable.");
        CodeNode* child = CodeNode_AddChild(node, name.position);
        // The declared name is a constant node carrying the variable id, built directly and not
        // through Begin.
        child->kind = NODE_CONSTANT;
        child->id = name.id;
    }
    return i;
}

int32_t ParseSingle(Parser& p, int32_t i, CodeNode* node, int32_t kind) {
    Begin(node, kind, PosAt(p, i));
    return i + 1;
}

bool IsAssignmentOperator(int32_t kind) {
    switch (kind) {
        case TOKEN_ASSIGN: case TOKEN_ASSIGN_PLUS: case TOKEN_ASSIGN_MINUS: case TOKEN_ASSIGN_TIMES:
        case TOKEN_ASSIGN_DIVIDE: case TOKEN_ASSIGN_OR: case TOKEN_ASSIGN_AND: case TOKEN_ASSIGN_XOR:
            return true;
        default:
            return false;
    }
}

int32_t ParseAssignment(Parser& p, int32_t i, CodeNode* node) {
    Begin(node, NODE_ASSIGN, PosAt(p, i));
    // The target child is added first so that it stays child 0 and the value becomes child 1.
    CodeNode* target = CodeNode_AddChild(node, PosAt(p, i));
    // The target is a postfix expression, so a.b[1] = 2 is allowed. Anything that does not end as
    // a variable node, such as -x, is refused below.
    i = ParsePostfix(p, i, target);
    if (Failed()) return i;
    if (target->kind != NODE_VARIABLE) {
        Code_Error(p.code, target->position, "Variable name expected.");
        return i;
    }
    // x += 1 stores TOKEN_ASSIGN_PLUS in id. x == 1 fails here, because TOKEN_EQUAL is not an
    // assignment operator.
    if (!IsAssignmentOperator(KindAt(p, i))) return Error(p, i, "Assignment operator expected.");
    node->id = KindAt(p, i);
    return ParseExpressionChild(p, i + 1, node);
}

int32_t ParseStatementBody(Parser& p, int32_t i, CodeNode* node) {
    int32_t kind = KindAt(p, i);
    switch (kind) {
        case TOKEN_END: return Error(p, i, "Unexpected end of code reached.");
        case SYMBOL_FUNCTION: return ParseCall(p, i, node);
        case TOKEN_BEGIN: return ParseBlock(p, i, node);
        case TOKEN_IF: return ParseIf(p, i, node);
        case TOKEN_WHILE: return ParseHeadedLoop(p, i, node, NODE_WHILE);
        case TOKEN_DO: return ParseDo(p, i, node);
        case TOKEN_FOR: return ParseFor(p, i, node);
        case TOKEN_REPEAT: return ParseRepeat(p, i, node);
        case TOKEN_EXIT: return ParseSingle(p, i, node, NODE_EXIT);
        case TOKEN_BREAK: return ParseSingle(p, i, node, NODE_BREAK);
        case TOKEN_CONTINUE: return ParseSingle(p, i, node, NODE_CONTINUE);
        case TOKEN_WITH: return ParseHeadedLoop(p, i, node, NODE_WITH);
        case TOKEN_RETURN: return ParseReturn(p, i, node);
        case TOKEN_SWITCH: return ParseSwitch(p, i, node);
        case TOKEN_CASE: return ParseCase(p, i, node);
        case TOKEN_DEFAULT: return ParseDefault(p, i, node);
        case TOKEN_VAR: return ParseDeclaration(p, i, node, NODE_VAR);
        case TOKEN_GLOBALVAR: return ParseDeclaration(p, i, node, NODE_GLOBALVAR);
        case TOKEN_SEMICOLON: return ParseSingle(p, i, node, NODE_EMPTY);
        // Any statement that starts with no keyword is tried as an assignment.
        default: return ParseAssignment(p, i, node);
    }
}

// One statement, then every ";" that follows it.
int32_t ParseStatement(Parser& p, int32_t i, CodeNode* node) {
    DepthScope scope(p);
    if (!Deeper(p, PosAt(p, i))) return i;
    i = ParseStatementBody(p, i, node);
    if (Failed()) return i;
    while (KindAt(p, i) == TOKEN_SEMICOLON) i++;
    return i;
}

// ---- roots ---------------------------------------------------------------

int32_t ParseProgramBody(Parser& p, CodeNode* root) {
    if (KindAt(p, 0) == TOKEN_END) {
        Begin(root, NODE_EMPTY_PROGRAM, PosAt(p, 0));
        // Empty code gives a root of its own kind with no children.
        return 1;
    }
    if (KindAt(p, 0) == TOKEN_BEGIN) {
        // No semicolons are skipped after this outer block.
        int32_t i = ParseBlock(p, 0, root);
        if (!Failed() && KindAt(p, i) != TOKEN_END) return Error(p, i, "Program ends before end of the code.");
        return i;
    }
    Begin(root, NODE_BLOCK, PosAt(p, 0));
    int32_t i = 0;
    while (!Failed() && KindAt(p, i) != TOKEN_END) i = ParseStatementChild(p, i, root);
    return i;
}

// Symbols always end with TOKEN_END; an empty list is treated as if it did.
bool StartParser(Parser* p, const CodeUnitText* code, const SymbolList* symbols) {
    // Stands in for an empty symbol list, so that At's index count - 1 is always valid.
    static const Symbol kEnd = {TOKEN_END, 0, {VALUE_REAL, nullptr, 0.0}, 0};
    *p = Parser{code, symbols->count > 0 ? symbols->symbols : &kEnd, symbols->count > 0 ? symbols->count : 1, 0};
    // Clears the flag so that Failed reflects only this parse.
    Code_Error_Clear();
    return true;
}

}  // namespace

bool Code_Phase3_Program(const CodeUnitText* code, const SymbolList* symbols, CodeNode* root) {
    Parser p;
    StartParser(&p, code, symbols);
    // The root is initialised before parsing; the returned index is not used.
    CodeNode_Init(root, 0);
    ParseProgramBody(p, root);
    return !Failed();
}

bool Code_Phase3_Expression(const CodeUnitText* code, const SymbolList* symbols, CodeNode* root) {
    Parser p;
    StartParser(&p, code, symbols);
    CodeNode_Init(root, 0);
    if (KindAt(p, 0) == TOKEN_END) {
        // An empty expression parses as the constant 0.
        MakeRealConstant(root, 0.0, PosAt(p, 0));
        return true;
    }
    ParseExpression(p, 0, root);
    return !Failed();
}
