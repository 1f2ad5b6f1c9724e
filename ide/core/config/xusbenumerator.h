// The model's view of attached USB devices, over the platform's USB access.
//
// The core configuration installs it in the debug-tool registry when it is
// built, so that the registry finds real cables, and the fake cable when the
// environment names its socket. A device's hardware id carries its release
// number as "REV_%04X", from which the registry reads a cable's revision.
#pragma once
#include <string>
#include <vector>

#include "xdebugtoolregistry.h"

namespace velmora::platform {
struct UsbDeviceInfo;
}

class XUsbEnumerator : public XIUsbEnumerator {
public:
    bool enumerate(std::vector<UsbDeviceInfo>& out) override;

    // One platform device as the registry sees it.
    static UsbDeviceInfo describe(const velmora::platform::UsbDeviceInfo& device);
};
