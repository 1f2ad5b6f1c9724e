// What the line loop and the scanner need from the LR parser. The parser's
// sources provide these two functions; when they are part of the build
// (VELMORA_ASM_HAS_PARSER), AsmContext installs them as its parser hooks.
#pragma once

struct AsmContext;

// True when the parser can act on the token code in its current state (no
// error entry), and always while the line pre-scan runs.
bool keyword_acceptable(AsmContext& cx, int code);
// Parses the rest of the current line from the scanner's position.
void parse_line(AsmContext& cx);
