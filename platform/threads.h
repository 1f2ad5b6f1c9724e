// Threads that give way to the others.
#pragma once

namespace velmora::platform {

// Lowers the calling thread's scheduling priority one step below the rest
// of the process (a higher nice value for that thread alone), for work
// that runs for long and must not slow the threads people wait on. Does
// nothing where the system refuses.
void lowerCurrentThreadPriority();

}  // namespace velmora::platform
