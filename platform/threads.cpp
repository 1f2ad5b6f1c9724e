// Thread priorities; see threads.h.
#include "threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::platform {

void lowerCurrentThreadPriority() {
  // On Linux the nice value belongs to each thread, addressed by its id.
  const id_t thread = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, thread);
  if (errno != 0 || nice >= 19) return;
  ::setpriority(PRIO_PROCESS, thread, nice + 1);
}

}  // namespace velmora::platform
