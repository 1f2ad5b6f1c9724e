// obVexaHollin.so: the debug driver of the debug pod. Its device is the core's
// cable device; its link is the network link.
#include "drivers.h"

namespace {

const bool registered = [] {
  velmora::links::registerPodDriver();
  return true;
}();

}  // namespace
