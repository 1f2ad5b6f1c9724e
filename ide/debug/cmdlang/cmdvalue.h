// CmdValue: the semantic value of the command language, and CmdOperand,
// one operand as a command form hands it to the routine it reaches.
//
// Every token and every nonterminal of a parse carries a CmdValue: an
// integer, floating, character or string constant from the scanner, a symbol
// or register the evaluator looked up, or the result of an operator. It is a
// plain record, copied by value onto the parser's stack; texts it points at
// belong to the line being parsed and live until the line ends.
#pragma once
#include <cstdint>

// What a value holds (the evaluator tells constants from values read from
// the target: pairs 0/2, 1/3, 6/7, 14/15 and 16/17 differ only in that).
enum CmdValueKind : int32_t {
    CMDVALUE_INTEGER = 0,           // signed 32-bit, read from the target or computed from one
    CMDVALUE_FLOAT = 1,             // soft 64-bit floating value
    CMDVALUE_INTEGER_CONSTANT = 2,  // also an address operand
    CMDVALUE_FLOAT_CONSTANT = 3,
    CMDVALUE_SYMBOL_LOCAL = 4,  // a symbol of the debug information, not yet loaded
    CMDVALUE_SYMBOL = 5,
    CMDVALUE_STRING = 6,
    CMDVALUE_STRING_CONSTANT = 7,  // also an identifier's text
    CMDVALUE_POINTER = 8,
    CMDVALUE_ARRAY = 9,
    CMDVALUE_STRUCT = 10,
    CMDVALUE_NONE = 11,  // no value: a failed step, already reported
    CMDVALUE_PARSER_MADE = 13,
    CMDVALUE_FRACT = 14,
    CMDVALUE_FRACT_CONSTANT = 15,
    CMDVALUE_UFRACT = 16,
    CMDVALUE_UFRACT_CONSTANT = 17,
    CMDVALUE_FUNCTION = 18,
    CMDVALUE_REGISTER_VARIABLE = 21,
    CMDVALUE_THROUGH_POINTER = 22,
};

// Basic types of a DebugTypeWord's low five bits that the scanner gives its
// constants.
enum : uint32_t {
    CMDTYPE_CHAR = 2,
    CMDTYPE_INT = 4,
    CMDTYPE_LONG = 5,
    CMDTYPE_FLOAT = 6,
    CMDTYPE_DOUBLE = 7,
    CMDTYPE_UNSIGNED_INT = 14,
    CMDTYPE_UNSIGNED_LONG = 15,
    CMDTYPE_STRING = 34,
};

struct CmdValue {
    static constexpr int kMaxIndices = 6;

    int32_t kind = CMDVALUE_INTEGER;
    uint8_t registerFlag = 0;  // the value lives in a target register
    uint8_t operatorMark = 0;  // 30 after the address-of operator
    // The integer value (word[0]) or the two words of a soft 64-bit
    // floating value.
    uint32_t word[2] = {0, 0};
    // The text of a string constant or an identifier (NUL-terminated; owned
    // by the line).
    const char* text = nullptr;
    // The debug information's symbol or type record the value stands for.
    const void* symbol = nullptr;
    uint32_t work[6] = {0, 0, 0, 0, 0, 0};  // for the loader and the value printer
    uint32_t address = 0;                   // memory-space id in bits 28-31
    uint32_t size = 0;                      // in bytes
    uint32_t type = 0;                      // DebugTypeWord
    uint16_t scope = 0;
    uint16_t dimensionCount = 0;  // indices already applied
    uint16_t indices[kMaxIndices] = {};
    const void* structType = nullptr;  // member list of a struct or union
    const void* arrayType = nullptr;   // dimension record
    uint32_t bitField = 0;
    uint32_t bitOffset = 0;
    uint32_t bitWidth = 0;

    int32_t intValue() const { return static_cast<int32_t>(word[0]); }
    static CmdValue integerConstant(int32_t v) {
        CmdValue value;
        value.kind = CMDVALUE_INTEGER_CONSTANT;
        value.word[0] = static_cast<uint32_t>(v);
        value.type = CMDTYPE_INT;
        return value;
    }
};

// One operand of a command form as its routine receives it: a fixed number
// (a clause's value, or a default where the clause was left out), a text
// (null where the form passes none), an expression's record, or no record
// at all (a record operand that was not written).
struct CmdOperand {
    enum Form : uint8_t { NUMBER, TEXT, RECORD, NO_RECORD };

    Form form = NUMBER;
    // NUMBER: the value; RECORD: the record's first value word; NO_RECORD:
    // the value the form gives an absent record.
    int32_t number = 0;
    const char* text = nullptr;  // TEXT
    CmdValue record;             // RECORD

    bool isText() const { return form == TEXT; }
    bool isRecord() const { return form == RECORD; }
};
