// XUsbEnumerator: attached USB devices through platform/usb.
#include "xusbenumerator.h"

#include <cstdio>

#include "usb.h"

UsbDeviceInfo XUsbEnumerator::describe(const velmora::platform::UsbDeviceInfo& device) {
    UsbDeviceInfo info;
    // A cable names its driver's interface class in its first interface's
    // text, with or without braces.
    std::string guid = device.interfaceText;
    if (guid.size() >= 2 && guid.front() == '{' && guid.back() == '}') guid = guid.substr(1, guid.size() - 2);
    info.interfaceGuid = guid;
    info.productId = device.productId;
    info.serialNumber = device.serial;
    char id[64];
    std::snprintf(id, sizeof id, "USB\\VID_%04X&PID_%04X&REV_%04X", unsigned(device.vendorId),
                  unsigned(device.productId), unsigned(device.bcdDevice));
    info.hardwareId = id;
    return info;
}

bool XUsbEnumerator::enumerate(std::vector<UsbDeviceInfo>& out) {
    std::vector<velmora::platform::UsbDeviceInfo> devices;
    if (!velmora::platform::usbListDevices(devices)) return false;
    out.clear();
    for (const auto& d : devices) out.push_back(describe(d));
    return true;
}
