// Registration of the link drivers; see drivers.h.
#include "drivers.h"

#include <memory>

#include "cabledevice.h"
#include "errortext.h"
#include "ethernetlink.h"
#include "protocol.h"
#include "seriallink.h"

namespace velmora::links {

using namespace velmora::driver;

namespace {

void registerCommon() {
  registerCableDevice();
  setUsbErrorCategory(false);
}

}  // namespace

void registerEthernetDriver() {
  registerCommon();
  setNetworkTargetProfile(NetworkTargetProfile{});
  registerLinkMaker(OB_LINK_NETWORK, [] { return std::make_shared<EthernetLink>(false); });
}

void registerPodDriver() {
  registerCommon();
  // The pod starts its target like the other links and takes its debug
  // clock from the range table.
  setNetworkTargetProfile(NetworkTargetProfile{1, true});
  registerLinkMaker(OB_LINK_NETWORK, [] { return std::make_shared<EthernetLink>(true); });
}

void registerSerialDriver() {
  registerCommon();
  registerLinkMaker(OB_LINK_SERIAL, [] { return std::make_shared<SerialLink>(); });
}

}  // namespace velmora::links
