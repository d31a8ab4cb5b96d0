#pragma once
// Token kinds of QSL.  Two spellings with the same kind ("{" and "begin")
// are the same to every later phase.  The numbers are shared with the code
// tree: unary, binary and assignment nodes name their operator by its token
// kind, and the VM code generator reads them from there.
#include <cstdint>

enum TokenKind : int32_t {
    TOKEN_END = -2,         // end of the source
    TOKEN_BAD = -1,         // a character that starts no token
    TOKEN_IDENTIFIER = 0,
    TOKEN_NUMBER = 1,       // decimal, or "$" hexadecimal (text keeps the "$")
    TOKEN_STRING = 2,

    // Symbol kinds that only phase 2 makes; they share the numbering.
    SYMBOL_CONSTANT = 5,
    SYMBOL_FUNCTION = 6,
    SYMBOL_VARIABLE = 7,

    TOKEN_BEGIN = 11,       // "{" and "begin"
    TOKEN_END_BLOCK = 12,   // "}" and "end"
    TOKEN_IF = 13,
    TOKEN_THEN = 14,
    TOKEN_ELSE = 15,
    TOKEN_WHILE = 16,
    TOKEN_DO = 17,
    TOKEN_FOR = 18,
    TOKEN_UNTIL = 19,
    TOKEN_REPEAT = 20,
    TOKEN_EXIT = 21,
    TOKEN_BREAK = 22,
    TOKEN_CONTINUE = 23,
    TOKEN_WITH = 24,
    TOKEN_RETURN = 25,
    TOKEN_SWITCH = 26,
    TOKEN_CASE = 27,
    TOKEN_DEFAULT = 28,
    TOKEN_VAR = 29,
    TOKEN_GLOBALVAR = 30,

    TOKEN_ASSIGN = 101,     // "=" and ":="; equality inside expressions
    TOKEN_ASSIGN_PLUS = 102,
    TOKEN_ASSIGN_MINUS = 103,
    TOKEN_ASSIGN_TIMES = 104,
    TOKEN_ASSIGN_DIVIDE = 105,
    TOKEN_OPEN = 106,       // "("
    TOKEN_CLOSE = 107,      // ")"
    TOKEN_SEMICOLON = 108,
    TOKEN_COMMA = 109,
    TOKEN_OPEN_INDEX = 110, // "["
    TOKEN_CLOSE_INDEX = 111,
    TOKEN_DOT = 112,
    TOKEN_COLON = 113,
    TOKEN_ASSIGN_OR = 114,
    TOKEN_ASSIGN_AND = 115,
    TOKEN_ASSIGN_XOR = 116,

    TOKEN_AND = 201,        // "&&" and "and"
    TOKEN_OR = 202,         // "||" and "or"
    TOKEN_NOT = 203,        // "!" and "not"
    TOKEN_LESS = 204,
    TOKEN_LESS_EQUAL = 205,
    TOKEN_EQUAL = 206,
    TOKEN_NOT_EQUAL = 207,  // "!=" and "<>"
    TOKEN_GREATER_EQUAL = 208,
    TOKEN_GREATER = 209,
    TOKEN_PLUS = 210,
    TOKEN_MINUS = 211,
    TOKEN_TIMES = 212,
    TOKEN_DIVIDE = 213,
    TOKEN_DIV = 214,        // "div"
    TOKEN_MOD = 215,        // "%" and "mod"
    TOKEN_XOR = 216,        // "^^" and "xor"
    TOKEN_BIT_OR = 217,
    TOKEN_BIT_AND = 218,
    TOKEN_BIT_XOR = 219,
    TOKEN_BIT_NOT = 220,
    TOKEN_SHIFT_LEFT = 221,
    TOKEN_SHIFT_RIGHT = 222,
};
