// Shared services of the micro-operations: bus cycles, word access under the
// instruction's long-mode flag, and the register-code helpers.
#pragma once

#include "decoder.h"
#include "engine.h"

namespace vexa::ops {}
