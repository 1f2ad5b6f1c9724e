// Whole programs run through the exports (filled in with the engine).
#include "sim_library.h"
