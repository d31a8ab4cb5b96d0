/*
 * Renders a code tree in two forms. CodeTree_Format builds a one-line parenthesised text through
 * Append, which picks a form by node kind: "(head child ...)" for statements, calls and operators,
 * the value for constants, and variable names for declarations. Code_PrintTree writes a multi-line
 * listing to a console through List, which shows variables as target.id and declarations by id.
 * Both use the same operator spelling tables. An unknown kind prints as "<kind N>" in the one-line
 * form and as nothing in the listing.
 */
#include "script/code_tree_printer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/console.h"
#include "foundation/int_math.h"
#include "script/fold.h"
#include "script/function_table.h"

namespace {

// Maps a binary operator token to its source spelling. A token outside the table gives null, which
// the one-line form replaces by "op" and the number, and the listing by "<invalid expression op>".
const char* BinarySpelling(int32_t op) {
    switch (op) {
        case TOKEN_AND: return "&&";
        case TOKEN_OR: return "||";
        case TOKEN_XOR: return "^^";
        case TOKEN_LESS: return "<";
        case TOKEN_LESS_EQUAL: return "<=";
        case TOKEN_EQUAL: return "==";
        case TOKEN_ASSIGN: return "=";
        case TOKEN_NOT_EQUAL: return "!=";
        case TOKEN_GREATER_EQUAL: return ">=";
        case TOKEN_GREATER: return ">";
        case TOKEN_BIT_OR: return "|";
        case TOKEN_BIT_AND: return "&";
        case TOKEN_BIT_XOR: return "^";
        case TOKEN_SHIFT_LEFT: return "<<";
        case TOKEN_SHIFT_RIGHT: return ">>";
        case TOKEN_PLUS: return "+";
        case TOKEN_MINUS: return "-";
        case TOKEN_TIMES: return "*";
        case TOKEN_DIVIDE: return "/";
        case TOKEN_DIV: return "div";
        case TOKEN_MOD: return "mod";
        default: return nullptr;
    }
}

const char* UnarySpelling(int32_t op) {
    switch (op) {
        case TOKEN_NOT: return "!";
        // Unary minus and plus carry a "u" prefix, so the one-line form tells "(u- x)" apart from
        // "(- a b)".
        case TOKEN_MINUS: return "u-";
        case TOKEN_PLUS: return "u+";
        case TOKEN_BIT_NOT: return "~";
        default: return nullptr;
    }
}

// Every spelling begins with the three letters "set". ListAssignment skips them, so "set+=" prints
// as "+=" in the listing.
const char* AssignSpelling(int32_t op) {
    switch (op) {
        case TOKEN_ASSIGN: return "set";
        case TOKEN_ASSIGN_PLUS: return "set+=";
        case TOKEN_ASSIGN_MINUS: return "set-=";
        case TOKEN_ASSIGN_TIMES: return "set*=";
        case TOKEN_ASSIGN_DIVIDE: return "set/=";
        case TOKEN_ASSIGN_OR: return "set|=";
        case TOKEN_ASSIGN_AND: return "set&=";
        case TOKEN_ASSIGN_XOR: return "set^=";
        default: return nullptr;
    }
}

// The shortest text that reads back as the same double.
std::string FormatReal(double value) {
    char text[40];
    // Integral values below 1e15 in magnitude print without a fraction: 42.0 gives "42" and -3.0
    // gives "-3".
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        snprintf(text, sizeof(text), "%.0f", value);
        return text;
    }
    // Otherwise the %g precision rises from 1 until strtod reads back the same double, stopping at
    // 17. For example, 0.5 stops at precision 1 with "0.5".
    for (int precision = 1; precision <= 17; precision++) {
        snprintf(text, sizeof(text), "%.*g", precision, value);
        if (strtod(text, nullptr) == value) break;
    }
    return text;
}

std::string FunctionName(int32_t id) {
    // The extension range is tested first, so an id that reaches both bases is named as an
    // extension. An id of kScriptIdBase + 3 that stays below the extension base gives "script:3".
    // An unknown built-in id gives "function:" and the number.
    if (id >= kExtensionIdBase) return "extension:" + std::to_string(id - kExtensionIdBase);
    if (id >= kScriptIdBase) return "script:" + std::to_string(id - kScriptIdBase);
    const FunctionEntry* entry = Function_Entry(id);
    return entry != nullptr ? entry->name : "function:" + std::to_string(id);
}

// These kinds print in the generic "(word child ...)" form, and Append checks for them before its
// switch.
const char* StatementWord(int32_t kind) {
    switch (kind) {
        case NODE_BLOCK: return "block";
        case NODE_IF: return "if";
        case NODE_WHILE: return "while";
        case NODE_DO: return "do";
        case NODE_FOR: return "for";
        case NODE_REPEAT: return "repeat";
        case NODE_WITH: return "with";
        case NODE_RETURN: return "return";
        case NODE_SWITCH: return "switch";
        case NODE_CASE: return "case";
        case NODE_CONSTANT_CASE: return "ccase";
        default: return nullptr;
    }
}

void Append(std::string& out, const CodeNode* node);

// Adds each child from first on, each after a space, then closes the parenthesis that the caller
// opened. For example, an if with two children gives "(if c t)".
void AppendChildren(std::string& out, const CodeNode* node, int32_t first) {
    for (int32_t i = first; i < node->child_count; i++) {
        out += ' ';
        Append(out, &node->children[i]);
    }
    out += ')';
}

void AppendForm(std::string& out, const char* head, const CodeNode* node) {
    out += '(';
    out += head;
    AppendChildren(out, node, 0);
}

void AppendConstant(std::string& out, const CodeNode* node) {
    // String constants go between quotes exactly as they stand. Real constants use FormatReal.
    if (node->value.kind == VALUE_STRING) {
        out += '"';
        out += ScriptValue_Text(&node->value);
        out += '"';
    } else {
        out += FormatReal(node->value.real);
    }
}

// Names come from Code_Variable_GetName by each child's id, not from the child's stored value.
void AppendDeclaration(std::string& out, const char* head, const CodeNode* node) {
    out += '(';
    out += head;
    for (int32_t i = 0; i < node->child_count; i++) {
        out += ' ';
        out += Code_Variable_GetName(node->children[i].id);
    }
    out += ')';
}

void AppendVariable(std::string& out, const CodeNode* node) {
    // A simple variable prints its name and its resolved target number, for example "(svar x -1)",
    // and its children are not printed. A full variable prints its name and then every child.
    out += node->kind == NODE_VARIABLE ? "(var " : "(svar ";
    out += Code_Variable_GetName(node->id);
    if (node->kind == NODE_SIMPLE_VARIABLE) {
        out += ' ' + std::to_string(node->target) + ')';
        return;
    }
    AppendChildren(out, node, 0);
}

void AppendOperator(std::string& out, const char* spelling, int32_t op, const CodeNode* node) {
    // A missing spelling becomes "op" and the token number, for example "op99".
    std::string head = spelling != nullptr ? spelling : "op" + std::to_string(op);
    AppendForm(out, head.c_str(), node);
}

void Append(std::string& out, const CodeNode* node) {
    if (const char* word = StatementWord(node->kind)) return AppendForm(out, word, node);
    switch (node->kind) {
        case NODE_EMPTY_PROGRAM: out += "<empty>"; return;
        case NODE_EMPTY: out += ';'; return;
        case NODE_CONSTANT: return AppendConstant(out, node);
        // The temporary string lives until the end of the full expression, so its c_str stays
        // valid for the whole AppendForm call.
        case NODE_CALL: return AppendForm(out, ("call " + FunctionName(node->id)).c_str(), node);
        case NODE_VARIABLE: case NODE_SIMPLE_VARIABLE: return AppendVariable(out, node);
        case NODE_EXIT: out += "exit"; return;
        case NODE_BREAK: out += "break"; return;
        case NODE_CONTINUE: out += "continue"; return;
        case NODE_DEFAULT: out += "default"; return;
        case NODE_VAR: return AppendDeclaration(out, "decl", node);
        case NODE_GLOBALVAR: return AppendDeclaration(out, "globalvar", node);
        case NODE_ASSIGN: return AppendOperator(out, AssignSpelling(node->id), node->id, node);
        case NODE_UNARY: return AppendOperator(out, UnarySpelling(node->id), node->id, node);
        case NODE_BINARY: return AppendOperator(out, BinarySpelling(node->id), node->id, node);
        default: out += "<kind " + std::to_string(node->kind) + ">"; return;
    }
}

// ---- the console listing -------------------------------------------------

struct Lister {
    tagIConsole* console;
    // The text goes through "%s", so any percent sign in it is printed as is and is not read as a
    // format.
    void Text(const char* text) { console->Output("%s", text); }
};

void List(Lister& l, const CodeNode* node);

void ListChild(Lister& l, const CodeNode* node, int32_t index) {
    // A missing index prints nothing, so a node with fewer children than its form expects simply
    // leaves that place empty.
    if (index < node->child_count) List(l, &node->children[index]);
}

void ListChildrenFrom(Lister& l, const CodeNode* node, int32_t first) {
    for (int32_t i = first; i < node->child_count; i++) List(l, &node->children[i]);
}

const char* TargetName(double target) {
    // The target is truncated to int32. Any value not named in the switch, such as an object or an
    // instance id, gives null, and ListVariable prints that value as a number.
    switch (int_math::TruncToInt32(target)) {
        case TARGET_SELF: return "self";
        case TARGET_OTHER: return "other";
        case TARGET_GLOBAL: return "global";
        case TARGET_LOCAL: return "local";
        case TARGET_NOONE: return "noone";
        case TARGET_NOT_SPECIFIED: return "not_specified";
        default: return nullptr;
    }
}

void ListVariable(Lister& l, const CodeNode* node) {
    // A simple variable takes its resolved target field, and a full variable takes the real value
    // of a constant first child. With a child -1 and id 12, this prints "self.12".
    const CodeNode* target = node->child_count > 0 ? &node->children[0] : nullptr;
    double value = node->kind == NODE_SIMPLE_VARIABLE ? node->target : 0.0;
    if (node->kind == NODE_VARIABLE && target != nullptr && target->kind == NODE_CONSTANT) value = target->value.real;
    const char* name = TargetName(value);
    // A full variable whose target is not a constant, or that has no children at all, prints
    // "expr_constant =", then the target expression (if any), then ".id".
    if (node->kind == NODE_VARIABLE && (target == nullptr || target->kind != NODE_CONSTANT)) {
        l.Text("expr_constant =");
        ListChild(l, node, 0);
        l.console->Output(".%d\n", node->id);
    } else if (name != nullptr) {
        l.console->Output("%s.%d\n", name, node->id);
    } else {
        l.console->Output("%d.%d\n", int_math::TruncToInt32(value), node->id);
    }
    // Any children after the target, such as indices, follow on their own lines.
    ListChildrenFrom(l, node, 1);
}

void ListCall(Lister& l, const CodeNode* node) {
    // Scripts print without their number. A built-in id with no entry prints an empty name.
    if (node->id >= kExtensionIdBase) {
        l.console->Output("extension %d (", node->id - kExtensionIdBase);
    } else if (node->id >= kScriptIdBase) {
        l.Text("script (");
    } else {
        const FunctionEntry* entry = Function_Entry(node->id);
        l.console->Output("function: %s (", entry != nullptr ? entry->name : "");
    }
    ListChildrenFrom(l, node, 0);
    l.Text(")\n");
}

// Unary and binary nodes share this listing. A unary node has one child, so the second ListChild
// prints nothing and the spelling follows the operand.
void ListOperator(Lister& l, const CodeNode* node, const char* spelling) {
    if (spelling == nullptr) {
        l.Text("<invalid expression op>\n");
        return;
    }
    l.Text("(");
    ListChild(l, node, 0);
    l.console->Output(" %s\n", spelling);
    ListChild(l, node, 1);
    l.Text(")\n");
}

void ListAssignment(Lister& l, const CodeNode* node) {
    ListChild(l, node, 0);
    const char* spelling = AssignSpelling(node->id);
    // A plain assignment prints "=". Other assignments print their spelling without the "set"
    // prefix, and an unknown token prints "?".
    l.console->Output(" %s\n", node->id == TOKEN_ASSIGN ? "=" : (spelling != nullptr ? spelling + 3 : "?"));
    ListChild(l, node, 1);
}

// Statements with a header, an opening brace, a body and a closing brace.
void ListHeaded(Lister& l, const CodeNode* node, const char* head, int32_t body) {
    l.Text(head);
    ListChild(l, node, 0);
    l.Text(") {\n");
    ListChildrenFrom(l, node, body);
    l.Text("}\n");
}

void ListIf(Lister& l, const CodeNode* node) {
    l.Text("if(");
    ListChild(l, node, 0);
    l.Text(") {\n");
    ListChild(l, node, 1);
    // The else part is listed only when a third child is present.
    if (node->child_count > 2) {
        l.Text("} else {\n");
        ListChild(l, node, 2);
    }
    l.Text("}\n");
}

void ListFor(Lister& l, const CodeNode* node) {
    // The three header parts are listed one after another, with no separators added between them.
    l.Text("for (");
    ListChild(l, node, 0);
    ListChild(l, node, 1);
    ListChild(l, node, 2);
    l.Text(") {\n");
    ListChild(l, node, 3);
    l.Text("}\n");
}

void ListDo(Lister& l, const CodeNode* node) {
    l.Text("do {\n");
    ListChild(l, node, 0);
    l.Text("} while (");
    ListChild(l, node, 1);
    l.Text(")\n");
}

void ListConstant(Lister& l, const CodeNode* node) {
    if (node->value.kind == VALUE_STRING) {
        l.console->Output("string - %s\n", ScriptValue_Text(&node->value));
    } else {
        l.console->Output("double - %g\n", node->value.real);
    }
}

void ListDeclaration(Lister& l, const CodeNode* node, const char* format) {
    // Each declared variable prints as its id, one line per child, through the given format.
    for (int32_t i = 0; i < node->child_count; i++) l.console->Output(format, node->children[i].id);
}

void List(Lister& l, const CodeNode* node) {
    switch (node->kind) {
        case NODE_BLOCK: l.Text("{\n"); ListChildrenFrom(l, node, 0); l.Text("}\n"); return;
        case NODE_CONSTANT: return ListConstant(l, node);
        case NODE_CALL: return ListCall(l, node);
        case NODE_VARIABLE: case NODE_SIMPLE_VARIABLE: return ListVariable(l, node);
        case NODE_IF: return ListIf(l, node);
        case NODE_WHILE: return ListHeaded(l, node, "while(", 1);
        case NODE_DO: return ListDo(l, node);
        case NODE_FOR: return ListFor(l, node);
        case NODE_REPEAT: return ListHeaded(l, node, "repeat(", 1);
        case NODE_WITH: return ListHeaded(l, node, "with ( object_index[", 1);
        case NODE_SWITCH: return ListHeaded(l, node, "switch (", 1);
        case NODE_CASE: l.Text("case "); ListChild(l, node, 0); return;
        case NODE_CONSTANT_CASE: l.Text("case expr_constant ="); ListChild(l, node, 0); return;
        case NODE_DEFAULT: l.Text("default:\n"); return;
        case NODE_BREAK: l.Text("break;\n"); return;
        case NODE_CONTINUE: l.Text("continue;\n"); return;
        case NODE_EXIT: l.Text("exit;\n"); return;
        case NODE_RETURN: l.Text("return "); ListChild(l, node, 0); return;
        case NODE_VAR: return ListDeclaration(l, node, "var - %d\n");
        case NODE_GLOBALVAR: return ListDeclaration(l, node, "global_var - %d\n");
        case NODE_ASSIGN: return ListAssignment(l, node);
        case NODE_UNARY: return ListOperator(l, node, UnarySpelling(node->id));
        case NODE_BINARY: return ListOperator(l, node, BinarySpelling(node->id));
        // Kinds not listed here print nothing, including NODE_EMPTY and NODE_EMPTY_PROGRAM.
        default: return;
    }
}

const char* UnitHeader(int32_t kind) {
    // Any kind other than program or constant is headed as an expression.
    if (kind == CODE_PROGRAM) return "Program - %s\n";
    if (kind == CODE_CONSTANT) return "Constant - %s\n";
    return "Expression - %s\n";
}

}  // namespace

std::string CodeTree_Format(const CodeNode* node) {
    std::string out;
    Append(out, node);
    return out;
}

void Code_PrintTree(const CodeUnitText* code, const CodeNode* root, tagIConsole* console) {
    // The whole source is printed in the header, and a null source prints as empty.
    console->Output(UnitHeader(code->kind), code->source != nullptr ? code->source : "");
    Lister lister = {console};
    List(lister, root);
}
