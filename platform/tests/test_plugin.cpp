// A plug-in the dynamic-library tests load by full path. It also issues a
// token, to show that a library shares the program's token table.
#include "tokens.h"

extern "C" {
int platTestAnswer() { return 42; }
unsigned platTestIssueToken(const void* p) { return velmora::platform::issueToken(p); }
}
