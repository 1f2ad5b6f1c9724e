// obVexaUsb.so: the debug driver of the USB debug cable. The library's
// device is the cable device; its links are USB links.
#include <memory>

#include "cabledevice.h"
#include "protocol.h"
#include "usblink.h"

namespace {

const bool registered = [] {
  using namespace velmora::driver;
  registerCableDevice();
  registerLinkMaker(OB_LINK_USB, [] { return std::make_shared<ObUsbLink>(); });
  return true;
}();

}  // namespace
