// obVexaEthernet.so: the debug driver of the ethernet debug cable. Its device is the core's
// cable device; its link is the network link.
#include "drivers.h"

namespace {

const bool registered = [] {
  velmora::links::registerEthernetDriver();
  return true;
}();

}  // namespace
