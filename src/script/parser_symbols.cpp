// Phase 2: tokens to symbols, every name resolved.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/memory_manager.h"
#include "script/fold.h"
#include "script/function_table.h"
#include "script/parser.h"

namespace {

// Set by Code_SetConstantFinder. While it is null, ResolveName sends every name that is not a call
// straight to the variable table.
ConstantFinder g_constantFinder = nullptr;

int32_t HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Character by character: "$" switches to hexadecimal, "." to the fraction.
// The k-th digit after the point adds d / 10^k, each a correctly rounded
// quotient: 0.3 is the double nearest 3/10, not 3 times an inexact 0.1.
double NumberValue(const char* text) {
    // Example: "$1F" gives 1, then 1*16+15 = 31; "12.5" gives 1, then 12, then 12 + 5/10 = 12.5.
    double value = 0.0;
    int digitsAfterPoint = 0;
    bool hex = false;
    bool fraction = false;
    for (const char* p = text; *p != '\0'; p++) {
        if (*p == '$') {
            hex = true;
        } else if (*p == '.') {
            fraction = true;
        } else if (hex) {
            value = value * 16.0 + HexDigitValue(*p);
        } else if (fraction) {
            ++digitsAfterPoint;
            value += (*p - '0') / std::pow(10.0, digitsAfterPoint);
        } else {
            value = value * 10.0 + (*p - '0');
        }
    }
    return value;
}

// A name directly followed by "(" must name a known function or script. Otherwise the error is
// recorded at the token's position and phase 2 stops; a name too long for the buffer is cut short
// by snprintf.
bool ResolveFunction(const CodeUnitText* code, const Token& token, Symbol* symbol) {
    int32_t id = kUnknownFunctionId;
    if (!Function_Find(token.text, &id)) {
        char message[600];
        snprintf(message, sizeof(message), "Unknown function or script: %s", token.text);
        Code_Error(code, token.position, message);
        return false;
    }
    symbol->kind = SYMBOL_FUNCTION;
    symbol->id = id;
    return true;
}

void ResolveName(const Token& token, Symbol* symbol) {
    // A constant, whether a resource or an entry in the constants table, wins over a variable of
    // the same name. The finder writes its fresh copy into the zeroed value, which the symbol then
    // owns.
    if (g_constantFinder != nullptr && g_constantFinder(token.text, &symbol->value)) {
        symbol->kind = SYMBOL_CONSTANT;
        return;
    }
    symbol->kind = SYMBOL_VARIABLE;
    symbol->id = Code_Variable_Find(token.text);
}

bool MakeSymbol(const CodeUnitText* code, const Token* tokens, int32_t i, Symbol* symbol) {
    // Every symbol starts as a zero real, so SymbolList_Free can release the value of every symbol
    // made, the failing one included. Kind and position come from the token, so keyword and
    // operator kinds pass through unchanged.
    const Token& token = tokens[i];
    *symbol = Symbol{token.kind, 0, ScriptValue_Zero(), token.position};
    switch (token.kind) {
        case TOKEN_IDENTIFIER:
            // The token list always ends with TOKEN_END, so i + 1 exists here.
            if (tokens[i + 1].kind == TOKEN_OPEN) return ResolveFunction(code, token, symbol);
            ResolveName(token, symbol);
            return true;
        case TOKEN_NUMBER:
            symbol->kind = SYMBOL_CONSTANT;
            symbol->value.real = NumberValue(token.text);
            return true;
        case TOKEN_STRING:
            symbol->kind = SYMBOL_CONSTANT;
            // The symbol owns a copy of the text; an empty string literal is held as null text.
            ScriptValue_SetString(&symbol->value, token.text);
            return true;
        default:
            return true;
    }
}

}  // namespace

bool Code_Phase2(const CodeUnitText* code, const TokenList* tokens, SymbolList* symbols) {
    Code_Error_Clear();
    symbols->count = 0;
    symbols->symbols = nullptr;
    // With no tokens nothing is allocated and symbols stays null.
    if (tokens->count == 0) return true;
    size_t bytes = sizeof(Symbol) * static_cast<size_t>(tokens->count);
    symbols->symbols = static_cast<Symbol*>(MEM_ALLOC(bytes));
    for (int32_t i = 0; i < tokens->count; i++) {
        bool ok = MakeSymbol(code, tokens->tokens, i, &symbols->symbols[i]);
        // The count is raised before the check, so on failure SymbolList_Free still releases every
        // symbol already made.
        symbols->count = i + 1;
        if (!ok) return false;
    }
    return true;
}

void SymbolList_Free(SymbolList* symbols) {
    for (int32_t i = 0; i < symbols->count; i++) ScriptValue_Free(&symbols->symbols[i].value);
    if (symbols->symbols != nullptr) MEM_FREE(symbols->symbols);
    // The list is left empty, so freeing it a second time does nothing.
    symbols->count = 0;
    symbols->symbols = nullptr;
}

void Code_SetConstantFinder(ConstantFinder finder) { g_constantFinder = finder; }
