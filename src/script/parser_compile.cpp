// The four compiler phases in a row, for callers that want only the tree.
#include "script/fold.h"
#include "script/lexer.h"
#include "script/parser.h"

bool Code_CompileTree(const CodeUnitText* code, CodeNode* root) {
    CodeNode_Init(root, 0);
    TokenList tokens = {0, 0, nullptr};
    SymbolList symbols = {0, nullptr};
    bool ok = Code_Phase1(code, &tokens) && Code_Phase2(code, &tokens, &symbols);
    if (ok) {
        ok = code->kind == CODE_PROGRAM ? Code_Phase3_Program(code, &symbols, root)
                                        : Code_Phase3_Expression(code, &symbols, root);
    }
    ok = ok && Code_Phase4(code, root);
    // A half-built tree is of no use to anyone; leave nothing to free.
    if (!ok) CodeNode_Free(root);
    SymbolList_Free(&symbols);
    TokenList_Free(&tokens);
    return ok;
}
