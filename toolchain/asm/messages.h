// Numbered messages of the assembler. Call sites pass the internal number n;
// the user sees n + 500. Errors are counted and switch off the object file
// and debug information; warnings follow the warning-state answer.
//
// Layer: core (README.md).
#pragma once
#include <cstdarg>
#include <string>

#include "asm_context.h"

inline constexpr int kShownOffset = 500;

enum WarningAnswer { WARN_REPORT = 0, WARN_SUPPRESS = 1, WARN_ONCE = 2, WARN_ERROR = 3 };

void asm_error(AsmContext& cx, int n, const char* format, ...) __attribute__((format(printf, 3, 4)));
void asm_warning(AsmContext& cx, int n, const char* format, ...) __attribute__((format(printf, 3, 4)));
void report_message(AsmContext& cx, int answer, int n, const char* format, va_list args);
void statement_warning(AsmContext& cx, int n, const std::string& text);
void statement_error(AsmContext& cx, int n, const std::string& text);
// Reports an error through asm_error while the source is read and through
// statement_error in the end-of-assembly phase.
void phase_error(AsmContext& cx, int n, const std::string& text);
void phase_warning(AsmContext& cx, int n, const std::string& text);

// Fatal internal message: printed as given on the console, then the run ends
// with exit code -1. Never counted or numbered.
[[noreturn]] void asm_fatal(AsmContext& cx, const char* text);
// Ends the run with `code` (throws AsmExit).
[[noreturn]] void asm_exit(AsmContext& cx, int code);

// Console and exit hooks for the object-module library.
void library_print(AsmContext& cx, const char* text);
[[noreturn]] void library_exit(AsmContext& cx, int code);
