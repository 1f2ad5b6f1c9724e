// What target communication asks of the core configuration on every path:
// a counted reference for the length of an operation (CoreRef, of the core
// configuration) and the current CPU family number.
#pragma once
#include "xcoreconfig.h"

namespace velmora::target {

using ::CoreRef;

// The current CPU family number (99 when there is no CPU registry).
int currentFamily();

}  // namespace velmora::target
