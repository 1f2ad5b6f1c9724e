// Fuzz target: the flash and OTP device databases as the flash programmer
// and the OTP operations ask them.
//
// Input: a byte choosing the file (0 "FlashDevice.xml", 1
// "CpuFlashDevice.xml", 2 "OtpDevice.xml", the byte modulo 3), then the
// file. The file is read from the scratch folder as the installation's;
// every chip, sequence, page, processor key and OTP device it names is
// asked for with the build tree's CPUs and the VexaP53 target current.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "headless.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xdevicequery.h"
#include "xflashdata.h"
#include "xttargetregistry.h"

namespace {

HeadlessIde* ide = nullptr;
std::string installConfig;

void askChips(XFlashData& flash, XtTarget* target) {
    std::vector<std::string> makers;
    if (!flash.getManufacturers(makers)) return;
    for (const std::string& maker : makers) {
        std::vector<std::string> devices;
        flash.getFlashDevices(maker, devices);
        for (const std::string& device : devices) {
            std::vector<FlashSequenceStep> steps;
            for (const char* name : {"Identify", "Erase", "Write", "Manufacturer ID", "Device ID"})
                flash.readSequence(maker, device, name, steps);
            std::string text;
            flash.readManufacturerId(maker, device, text, &steps);
            flash.readDeviceId(maker, device, text, nullptr);
            for (const char* key : {"deviceSize", "readArray", "eraseVerifyMask", "interruptJumpTableBase"})
                flash.getManufacturerDeviceValue(maker, device, key);
            // As the selected chip of the target.
            target->setStringValue(2250, maker, true);
            target->setStringValue(2251, device, true);
            std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
            flash.getExternalPageRanges(ranges);
            flash.getDeviceSize();
            flash.countPages(true);
            flash.getSequence("Write", steps);
            flash.devicePath(true);
        }
    }
}

void askProcessor(XFlashData& flash) {
    flash.isFlashSupported(0, std::string());
    flash.isFlashSupported(1, std::string());
    flash.getFlashSize();
    flash.getFlashPageSize();
    flash.getInfoPageSize();
    flash.hasInfoPage();
    flash.hasMassErase();
    flash.isBurnVerifyEnabled();
    std::string text;
    flash.getInitSequence(text);
    std::uint16_t vpp = 0;
    flash.getRunVpp(vpp);
    for (const char* key : {"freqdiv", "flashKey", "Unlock_Sequence1", "extct", "rowMask", "byteBlast"})
        flash.getCpuValue(key);
}

void askOtp() {
    XOtpConfig config;
    const XOtpDB* db = config.getDatabase();
    if (db == nullptr || !db->isLoaded()) return;
    std::vector<std::string> names, families;
    config.getDevices(names, std::string());
    families = XDeviceQuery().child("Emulator").child("CpuFamily").attributeValues(*db, "name");
    for (const std::string& family : families) {
        std::vector<std::string> more;
        config.getDevices(more, family);
        names.insert(names.end(), more.begin(), more.end());
    }
    for (const std::string& name : names) {
        std::string family;
        config.findDeviceFamily(name, family);
        OptionBitsSpec spec;
        config.getDeviceInfo(name, spec, std::string());
        config.getDeviceInfo(name, spec, family);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    ide = new HeadlessIde();  // lives as long as the process
    installConfig = XCoreConfig::getDirectory(XCONFIG_DIRECTORY);
    ide->config()->getTargetRegistry()->setCurrentTarget("VexaP53_Eval");
    ide->config()->getDebugToolRegistry()->setCurrentTool("Simulator");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    static const char* const kFiles[] = {"FlashDevice.xml", "CpuFlashDevice.xml", "OtpDevice.xml"};
    const int which = in.byte() % 3;
    velmora::fuzz::writeFile(kFiles[which], in.rest());
    // The databases are read from the scratch folder as the installation's;
    // the CPUs and targets stay those of the build tree.
    XCoreConfig::setDirectory(XCONFIG_DIRECTORY, velmora::fuzz::scratchFolder());
    XCpuRegistry* cpus = ide->config()->getCpuRegistry();
    cpus->setCurrentCpu("VexaP53");
    XtTarget* target = ide->config()->getTargetRegistry()->getCurrentTarget();
    if (which == 2) {
        askOtp();
    } else {
        XFlashData flash;
        askProcessor(flash);
        if (target) askChips(flash, target);
    }
    XCoreConfig::setDirectory(XCONFIG_DIRECTORY, installConfig);
    velmora::fuzz::clearScratch();
    return 0;
}
