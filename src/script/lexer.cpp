/*
 * Turns one unit's source text into a token list that ends with TOKEN_END (Code_Phase1). The
 * source is copied into a work buffer padded with blanks. ReadToken chooses a reader by the first
 * character of each token. Identifier, number and string tokens own a copied text; keywords and
 * operators carry none. The first unreadable token stops the pass and reports its position through
 * Code_Error, and TokenList_Free releases the texts and the array.
 */
#include "script/lexer.h"

#include <cstring>

#include "foundation/memory_manager.h"

namespace {

// Blanks appended to the work buffer, so that looking one or two characters
// ahead never leaves it.
constexpr size_t kLookaheadPadding = 3;
// Only words of this many characters can be keywords.
constexpr size_t kMinKeywordLength = 2;
// "if", "do" and "or" have 2 characters and "globalvar" has 9, so words outside this range skip
// the table scan.
constexpr size_t kMaxKeywordLength = 9;

struct Spelling {
    const char* text;
    int32_t kind;
};

// Matched whole-word and case-sensitively, so "Begin" or "IF" is an identifier. Several entries
// share a kind with an operator spelling, such as "and" with "&&".
constexpr Spelling kKeywords[] = {
    {"begin", TOKEN_BEGIN},       {"end", TOKEN_END_BLOCK},   {"if", TOKEN_IF},
    {"then", TOKEN_THEN},         {"else", TOKEN_ELSE},       {"while", TOKEN_WHILE},
    {"do", TOKEN_DO},             {"for", TOKEN_FOR},         {"until", TOKEN_UNTIL},
    {"repeat", TOKEN_REPEAT},     {"exit", TOKEN_EXIT},       {"break", TOKEN_BREAK},
    {"continue", TOKEN_CONTINUE}, {"with", TOKEN_WITH},       {"return", TOKEN_RETURN},
    {"switch", TOKEN_SWITCH},     {"case", TOKEN_CASE},       {"default", TOKEN_DEFAULT},
    {"var", TOKEN_VAR},           {"globalvar", TOKEN_GLOBALVAR}, {"and", TOKEN_AND},
    {"or", TOKEN_OR},             {"not", TOKEN_NOT},         {"div", TOKEN_DIV},
    {"mod", TOKEN_MOD},           {"xor", TOKEN_XOR},
};

// A two-character spelling always wins over its first character alone.
constexpr Spelling kTwoCharOperators[] = {
    {"==", TOKEN_EQUAL},        {"<=", TOKEN_LESS_EQUAL},  {">=", TOKEN_GREATER_EQUAL},
    {"!=", TOKEN_NOT_EQUAL},    {"<>", TOKEN_NOT_EQUAL},   {":=", TOKEN_ASSIGN},
    {"+=", TOKEN_ASSIGN_PLUS},  {"-=", TOKEN_ASSIGN_MINUS}, {"*=", TOKEN_ASSIGN_TIMES},
    {"/=", TOKEN_ASSIGN_DIVIDE}, {"|=", TOKEN_ASSIGN_OR},   {"&=", TOKEN_ASSIGN_AND},
    {"^=", TOKEN_ASSIGN_XOR},   {"&&", TOKEN_AND},         {"||", TOKEN_OR},
    {"^^", TOKEN_XOR},          {"<<", TOKEN_SHIFT_LEFT},  {">>", TOKEN_SHIFT_RIGHT},
};

// Consulted only after no two-character spelling matched. "=" and ":=" both assign, and "%" gives
// the same kind as the keyword "mod".
constexpr Spelling kOneCharOperators[] = {
    {"{", TOKEN_BEGIN},      {"}", TOKEN_END_BLOCK},   {"(", TOKEN_OPEN},     {")", TOKEN_CLOSE},
    {";", TOKEN_SEMICOLON},  {",", TOKEN_COMMA},       {"[", TOKEN_OPEN_INDEX}, {"]", TOKEN_CLOSE_INDEX},
    {".", TOKEN_DOT},        {":", TOKEN_COLON},       {"=", TOKEN_ASSIGN},   {"+", TOKEN_PLUS},
    {"-", TOKEN_MINUS},      {"*", TOKEN_TIMES},       {"/", TOKEN_DIVIDE},   {"%", TOKEN_MOD},
    {"<", TOKEN_LESS},       {">", TOKEN_GREATER},     {"!", TOKEN_NOT},      {"|", TOKEN_BIT_OR},
    {"&", TOKEN_BIT_AND},    {"^", TOKEN_BIT_XOR},     {"~", TOKEN_BIT_NOT},
};

// pos may lie in the padding. Strings are bounded by source_length, while every other reader uses
// length.
struct Lexer {
    const char* buffer;    // the source plus the padding blanks
    size_t length;         // of the whole buffer
    size_t source_length;  // of the source alone
    size_t pos;
};

// A token read, or the message of why none could be.
struct ReadResult {
    Token token;
    const char* error;  // null on success
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c); }
// Control characters, the blank, and every byte of 128 or more.
bool IsBlank(char c) { return static_cast<signed char>(c) <= 32; }

// Returns '\0' past the buffer, so lookahead at its last character never reads beyond it.
char At(const Lexer& lx, size_t offset) {
    size_t i = lx.pos + offset;
    return i < lx.length ? lx.buffer[i] : '\0';
}

// The caller owns the returned block. Tokens keep it until TokenList_Free.
char* CopyText(const char* start, size_t length) {
    char* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
    memcpy(text, start, length);
    text[length] = '\0';
    return text;
}

ReadResult Make(int32_t kind, size_t position, char* text = nullptr) {
    return ReadResult{Token{kind, text, static_cast<int32_t>(position)}, nullptr};
}

ReadResult Fail(size_t position, const char* message) {
    return ReadResult{Token{TOKEN_BAD, nullptr, static_cast<int32_t>(position)}, message};
}

// The line break is consumed too. With "\r\n" only the '\r' is consumed here, and the '\n' is
// skipped later as a blank.
void SkipLineComment(Lexer& lx) {
    while (lx.pos < lx.length && lx.buffer[lx.pos] != '\r' && lx.buffer[lx.pos] != '\n') lx.pos++;
    if (lx.pos < lx.length) lx.pos++;
}

void SkipBlockComment(Lexer& lx) {
    lx.pos += 2;
    while (lx.pos < lx.length && !(lx.buffer[lx.pos] == '*' && At(lx, 1) == '/')) lx.pos++;
    // An unclosed comment runs to the end of the buffer, so the next read gives TOKEN_END.
    lx.pos = lx.pos < lx.length ? lx.pos + 2 : lx.length;
}

// The padding blanks are consumed here, so after the last token pos reaches length and ReadToken
// returns TOKEN_END.
void SkipBlanksAndComments(Lexer& lx) {
    while (lx.pos < lx.length) {
        char c = lx.buffer[lx.pos];
        if (IsBlank(c)) {
            lx.pos++;
        } else if (c == '/' && At(lx, 1) == '/') {
            SkipLineComment(lx);
        } else if (c == '/' && At(lx, 1) == '*') {
            SkipBlockComment(lx);
        } else {
            return;
        }
    }
}

int32_t KeywordKind(const char* word, size_t length) {
    if (length < kMinKeywordLength || length > kMaxKeywordLength) return TOKEN_IDENTIFIER;
    for (const Spelling& keyword : kKeywords) {
        if (strlen(keyword.text) == length && memcmp(keyword.text, word, length) == 0) return keyword.kind;
    }
    return TOKEN_IDENTIFIER;
}

// The word starts with a letter or underscore and continues with letters, digits and underscores.
// The length is checked before the keyword lookup, and the error reports the word's first
// position.
ReadResult ReadWord(Lexer& lx) {
    size_t start = lx.pos;
    while (lx.pos < lx.length && IsWordChar(lx.buffer[lx.pos])) lx.pos++;
    size_t length = lx.pos - start;
    if (length > static_cast<size_t>(kMaxIdentifierLength)) return Fail(start, "Identifier too long.");
    int32_t kind = KeywordKind(lx.buffer + start, length);
    if (kind != TOKEN_IDENTIFIER) return Make(kind, start);
    return Make(TOKEN_IDENTIFIER, start, CopyText(lx.buffer + start, length));
}

// At most one point is taken. "1.2.3" reads "1.2", then ReadToken sees '.' followed by '3' and
// reads ".3". "5." keeps its trailing point, and no exponent is read.
ReadResult ReadDecimal(Lexer& lx) {
    size_t start = lx.pos;
    bool seen_point = false;
    for (; lx.pos < lx.length; lx.pos++) {
        char c = lx.buffer[lx.pos];
        if (c == '.' && !seen_point) {
            seen_point = true;
        } else if (!IsDigit(c)) {
            break;
        }
    }
    return Make(TOKEN_NUMBER, start, CopyText(lx.buffer + start, lx.pos - start));
}

// The text keeps the leading '$', and a '$' followed by no hex digit yields the text "$".
ReadResult ReadHex(Lexer& lx) {
    size_t start = lx.pos++;
    while (lx.pos < lx.length && IsHexDigit(lx.buffer[lx.pos])) lx.pos++;
    return Make(TOKEN_NUMBER, start, CopyText(lx.buffer + start, lx.pos - start));
}

// No escapes; line breaks belong to the string; an unclosed string runs to
// the end of the source (not into the padding).
ReadResult ReadString(Lexer& lx) {
    // The other quote character is ordinary inside, so 'say "hi"' keeps its double quotes.
    char quote = lx.buffer[lx.pos++];
    size_t start = lx.pos;
    while (lx.pos < lx.source_length && lx.buffer[lx.pos] != quote) lx.pos++;
    size_t end = lx.pos < lx.source_length ? lx.pos : lx.source_length;
    // A closed string skips its closing quote. An unclosed one moves pos to length, so the next
    // token is TOKEN_END.
    lx.pos = lx.pos < lx.source_length ? lx.pos + 1 : lx.length;
    return Make(TOKEN_STRING, start, CopyText(lx.buffer + start, end - start));
}

// "<=" is matched before "<" and "<>" means not equal, while "=<" reads as "=" then "<". A
// character in neither table, such as '#' or '@', is an error.
ReadResult ReadOperator(Lexer& lx) {
    size_t start = lx.pos;
    char c = lx.buffer[lx.pos];
    char next = At(lx, 1);
    for (const Spelling& op : kTwoCharOperators) {
        if (op.text[0] == c && op.text[1] == next) {
            lx.pos += 2;
            return Make(op.kind, start);
        }
    }
    for (const Spelling& op : kOneCharOperators) {
        if (op.text[0] == c) {
            lx.pos += 1;
            return Make(op.kind, start);
        }
    }
    return Fail(start, "Unexpected symbol.");
}

// A '.' followed by a digit starts a number such as ".5"; any other '.' is read by ReadOperator.
// Bytes of 128 or more were already skipped as blanks.
ReadResult ReadToken(Lexer& lx) {
    SkipBlanksAndComments(lx);
    // TOKEN_END carries the padded length (source length + 3), not the source length.
    if (lx.pos >= lx.length) return Make(TOKEN_END, lx.length);
    char c = lx.buffer[lx.pos];
    if (IsLetter(c)) return ReadWord(lx);
    if (IsDigit(c) || (c == '.' && IsDigit(At(lx, 1)))) return ReadDecimal(lx);
    if (c == '$') return ReadHex(lx);
    if (c == '"' || c == '\'') return ReadString(lx);
    return ReadOperator(lx);
}

void Append(TokenList* tokens, const Token& token) {
    if (tokens->count == tokens->capacity) {
        // Doubling rather than a few tokens at a time: a moving realloc per
        // handful of tokens makes long sources quadratic.
        int32_t capacity = tokens->capacity < 16 ? 16 : tokens->capacity * 2;
        size_t bytes = sizeof(Token) * static_cast<size_t>(capacity);
        tokens->tokens = static_cast<Token*>(tokens->tokens == nullptr ? MEM_ALLOC(bytes)
                                                                       : MEM_REALLOC(tokens->tokens, bytes));
        tokens->capacity = capacity;
    }
    tokens->tokens[tokens->count++] = token;
}

char* MakeWorkBuffer(const char* source, size_t source_length) {
    char* buffer = static_cast<char*>(MEM_ALLOC_NOCLEAR(source_length + kLookaheadPadding + 1));
    memcpy(buffer, source, source_length);
    memset(buffer + source_length, ' ', kLookaheadPadding);
    buffer[source_length + kLookaheadPadding] = '\0';
    return buffer;
}

}  // namespace

// Tokens are appended to whatever the list already holds. A null source counts as empty and yields
// just TOKEN_END.
bool Code_Phase1(const CodeUnitText* code, TokenList* tokens) {
    Code_Error_Clear();
    const char* source = code->source != nullptr ? code->source : "";
    size_t source_length = strlen(source);
    // The length is checked before any buffer is allocated.
    if (source_length > static_cast<size_t>(kMaxSourceLength)) {
        Code_Error(code, 0, "Source too long.");
        return false;
    }
    char* buffer = MakeWorkBuffer(source, source_length);
    Lexer lx = {buffer, source_length + kLookaheadPadding, source_length, 0};
    bool ok = true;
    for (;;) {
        ReadResult read = ReadToken(lx);
        // The bad token is not appended, but earlier tokens stay in the list for the caller to
        // free with TokenList_Free.
        if (read.error != nullptr) {
            Code_Error(code, read.token.position, read.error);
            ok = false;
            break;
        }
        Append(tokens, read.token);
        if (read.token.kind == TOKEN_END) break;
    }
    // Every token text is its own copy, so the work buffer can go.
    MEM_FREE(buffer);
    return ok;
}

// The texts are freed before the array holding their pointers, and the list is reset to empty so
// it can be filled again.
void TokenList_Free(TokenList* tokens) {
    for (int32_t i = 0; i < tokens->count; i++) {
        if (tokens->tokens[i].text != nullptr) MEM_FREE(tokens->tokens[i].text);
    }
    if (tokens->tokens != nullptr) MEM_FREE(tokens->tokens);
    *tokens = TokenList{0, 0, nullptr};
}
