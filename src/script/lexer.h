#pragma once
// Phase 1 of the QSL compiler: source text to tokens.
#include <cstdint>

#include "script/code_error.h"
#include "script/token.h"

// The longest identifier: the word buffer holds this many characters and a
// terminator.  A longer word is a compile error, not a cut word, so that two
// names differing only after the limit never silently become one variable.
constexpr int32_t kMaxIdentifierLength = 511;

// Positions are i32 byte offsets, so a longer source is refused.
constexpr int64_t kMaxSourceLength = INT32_MAX - 16;

struct Token {
    int32_t kind;      // TokenKind; -1 in a fresh token
    char* text;        // owned (memory manager): identifiers, numbers and strings; null otherwise
    int32_t position;  // byte offset where the token starts; for a string, of its first character
};

struct TokenList {
    int32_t count;
    int32_t capacity;
    Token* tokens;
};

// Tokenises code's source (a null source is the empty text) into tokens,
// which must be empty (zero-initialised or freed).  Ends with a TOKEN_END
// token.  False after recording the first error through Code_Error.
bool Code_Phase1(const CodeUnitText* code, TokenList* tokens);

// Frees every token's text and the array; the list becomes empty.
void TokenList_Free(TokenList* tokens);
