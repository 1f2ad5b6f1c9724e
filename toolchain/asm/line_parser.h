// What the line loop and the scanner need from the LR parser: these two
// functions, which the context's constructor (assembly.cpp) installs as
// its parser hooks when the parser is part of the build
// (VELMORA_ASM_HAS_PARSER).
//
// Layer: parser (README.md).
#pragma once

struct AsmContext;

// True when the parser can act on the token code in its current state (no
// error entry), and always while the line pre-scan runs.
bool keyword_acceptable(AsmContext& cx, int code);
// Parses the rest of the current line from the scanner's position.
void parse_line(AsmContext& cx);
