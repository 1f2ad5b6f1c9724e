// obVexaSerial.so: the debug driver of the serial debug cable. Its device is the core's
// cable device; its link is the serial link.
#include "drivers.h"

namespace {

const bool registered = [] {
  velmora::links::registerSerialDriver();
  return true;
}();

}  // namespace
