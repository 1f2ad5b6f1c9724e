// The process-wide token table.
//
// Records that cross a library boundary keep their fixed 32-bit layout, but a
// pointer on this system is 64 bits wide. A field that holds a pointer or a
// handle therefore holds a token: a 32-bit number this table issues for the
// object and turns back into its address. Token 0 stands for the null
// pointer and is never issued. One table serves the whole process (the IDE,
// its drivers and the simulator all live in it), from any thread.
#pragma once
#include <cstdint>

namespace velmora::platform {

using Token = uint32_t;

// The token of p: the one already issued for p, else a new one. 0 for null.
Token issueToken(const void* p);
// The object a token stands for; null for 0, for a released or never
// issued token.
void* tokenTarget(Token token);
template <class T>
T* tokenTarget(Token token) {
  return static_cast<T*>(tokenTarget(token));
}
// Forgets the token; false when it was not issued.
bool releaseToken(Token token);
// Forgets the token issued for p, if any.
bool releaseTokenOf(const void* p);

}  // namespace velmora::platform
