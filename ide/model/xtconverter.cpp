// Conversion of target files of the older schema into targets.
#include "xtconverter.h"

#include "files.h"
#include "model_services.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xttargetregistry.h"
#include "xustring.h"

XtConverter::XtConverter(XtTargetRegistry* registry) : m_registry(registry) { resetTargetDirectory(); }

XtConverter::~XtConverter() { resetTargetDirectory(); }

void XtConverter::resetTargetDirectory() {
    if (m_registry && m_addedDirectory && !m_targetDirectory.empty()) m_registry->removeSearchPath(m_targetDirectory);
    m_addedDirectory = false;
    std::vector<std::string> folders;
    if (m_registry) m_registry->getSearchPaths(folders, "");
    m_targetDirectory = folders.empty() ? std::string() : folders.front();
}

void XtConverter::setTargetDirectory(const std::string& folder) {
    resetTargetDirectory();
    std::vector<std::string> folders;
    if (m_registry) m_registry->getSearchPaths(folders, "");
    bool known = false;
    for (const auto& f : folders)
        if (modelpath::isSameFile(f, folder)) known = true;
    m_targetDirectory = modelpath::folder(folder);
    if (!known && m_registry) {
        velmora::platform::makeDirectories(m_targetDirectory);
        m_registry->addSearchPath(m_targetDirectory, "", false, true);
        m_addedDirectory = true;
    }
}

bool XtConverter::convertFile(const std::string& file, int& kind, std::string& name, bool& created) {
    return convert(file, "", kind, name, created);
}

bool XtConverter::convert(const std::string& file, const std::string& cpuName, int& kind, std::string& name,
                          bool& created) {
    XuMutexLock lock(&m_mutex);
    std::string path = modelpath::slashes(file);
    XtXml document;
    if (document.load(file) != 0) {
        postError("Error encountered while trying to read XML file \"" + file + "\"");
        return false;
    }
    if (!createFromOldFile(file, cpuName, document) || m_target == nullptr) {
        postError("Could not create target for file \"" + path + "\"");
        return false;
    }
    convertCategories(document);
    kind = 3;
    std::string commType;
    document.getText("/Category[@name=TargetInterface]/CommType", commType);
    XCpuRegistry* cpus = XModelServices::get().cpuRegistry;
    int family = cpus ? cpus->getFamilyNumber() : 99;
    XCpu* cpu = cpus && !cpuName.empty() ? cpus->getCpu(cpuName) : nullptr;
    auto lists = [&](int k) { return cpu != nullptr && cpu->supportsCommType(k); };
    bool otp = file.find("OTP") != std::string::npos;
    if (XuString::equalsNoCase(commType, "serial")) {
        kind = 0;
    } else if (XuString::equalsNoCase(commType, "tcpip") || XuString::equalsNoCase(commType, "usb")) {
        bool tcp = XuString::equalsNoCase(commType, "tcpip");
        if (family != 2) kind = tcp ? 1 : 2;
        else if (otp) kind = lists(8) ? 8 : 3;
        else if (tcp) kind = lists(6) ? 6 : 3;
        else kind = lists(7) ? 7 : 3;
    }
    name = modelpath::baseNameOf(file);
    if (kind == 3) {
        name = m_target->getName();
        std::size_t underscore = name.rfind('_');
        if (underscore != std::string::npos && underscore != 3) name = name.substr(0, underscore);
    }
    created = !matchExistingTarget(name);
    name = m_target->getName();
    document.clear();
    if (created) {
        std::string text = "The target file \"" + path +
                           "\" was created\nby a previous version of Velmora. "
                           "The data in this file has been\n\rconverted to the current target data format and "
                           "saved as the\ntarget \"" +
                           name + "\" in the directory " + m_targetDirectory;
        if (kind == 3)
            text +=
                "\n\rThe previous target was a generic simulator target. Target settings may need to be "
                "altered to match your actual target.";
        postInfo(text);
    }
    return true;
}

bool XtConverter::createFromOldFile(const std::string& file, const std::string& cpuName, XtXml& document) {
    std::string oldCpu;
    if (!XuString::equalsNoCase(document.getRoot().getName(), "TargetFile") || !document.getText("/cpu", oldCpu) ||
        oldCpu.empty()) {
        postError("Error encountered for XML file \"" + file + "\". The file is not a recognized target XML file.");
        return false;
    }
    std::string cpu = cpuName.empty() ? oldCpu : cpuName;
    std::string name = modelpath::baseNameOf(file);
    std::string commType;
    bool simulator = XuString::equalsNoCase(name, "Simulator") ||
                     (document.getText("/Category[@name=TargetInterface]/CommType", commType) &&
                      XuString::equalsNoCase(commType, "simulator"));
    if (simulator) name = "tgt_" + cpu;
    name = targetBaseName(name);
    std::string base = name, folder;
    if (m_registry->getTargetDirectory(name, folder)) {
        for (int i = 1; m_registry->getTargetDirectory(name, folder); ++i)
            name = XuString::format("%s_%d", base.c_str(), i);
    } else if (velmora::platform::pathExists(m_targetDirectory + name + kTargetFileExtension)) {
        for (int i = 1; velmora::platform::pathExists(m_targetDirectory + name + kTargetFileExtension); ++i)
            name = XuString::format("%s_%d", base.c_str(), i);
    }
    m_target = nullptr;
    if (XtTarget* made = m_registry->createTarget(name, cpu, true)) {
        m_registry->copyTarget(name, m_targetDirectory, made, true);
        m_target = m_registry->getTarget(name);
    }
    return m_target != nullptr;
}

bool XtConverter::matchExistingTarget(const std::string& name) {
    std::string base = targetBaseName(name);
    XtTarget* existing = m_registry->getTarget(base);
    if (existing == nullptr) return false;
    std::string newName = m_target->getName();
    if (existing == m_target) return !m_target->isNew();
    if (existing->isEquivalent(m_target)) {
        m_registry->deleteTarget(newName, true);
        m_target = existing;
        return true;
    }
    if (newName.size() > base.size()) {
        int n = XuString::toInt(XuString::right(newName, newName.size() - base.size() - 1), 10);
        for (int i = 1; i < n; ++i) {
            XtTarget* other = m_registry->getTarget(XuString::format("%s_%d", base.c_str(), i));
            if (other && other->isEquivalent(m_target)) {
                m_registry->deleteTarget(newName, true);
                m_target = other;
                return true;
            }
        }
    }
    return false;
}

void XtConverter::convertCategories(XtXml& doc) {
    XtTarget* t = m_target;
    auto read = [&](const std::string& path, std::string& text) { return doc.getText(path, text); };
    auto hex = [&](const std::string& path, int id) {
        std::string text;
        if (read(path, text)) t->setUnsignedValue(id, static_cast<unsigned>(XuString::toInt(text, 16)), true);
    };
    auto dec = [&](const std::string& path, int id) {
        std::string text;
        if (read(path, text)) t->setIntValue(id, XuString::toInt(text, 10), true);
    };
    auto flag = [&](const std::string& path, int id, int radix) {
        std::string text;
        if (read(path, text)) t->setBoolValue(id, XuString::toInt(text, radix) == 1, true);
    };
    const std::string ctl = "/Category[@name=ControlReg]/";
    hex(ctl + "DRVR_PC", XVAL_PC);
    hex(ctl + "DRVR_SPL", XVAL_SPL_STACK_PTR);
    hex(ctl + "DRVR_SPS", XVAL_SPS_STACK_PTR);
    flag(ctl + "DRVR_ADLMode", XVAL_USE_ADL_MODE, 16);
    dec(ctl + "WaitStates", XVAL_WAIT_STATES);
    flag(ctl + "DRVR_InternalDataRam", XVAL_USE_INTERNAL_DATA_RAM, 16);
    flag(ctl + "DRVR_MACCRAM", XVAL_USE_MACC_RAM, 16);
    hex(ctl + "DRVR_MapRAMToPage", XVAL_MAP_RAM_TO_PAGE);
    flag(ctl + "DRVR_FlashRam", XVAL_USE_FLASH_RAM, 16);
    hex(ctl + "DRVR_MapFlashToPage", XVAL_MAP_FLASH_TO_PAGE);
    const std::string pll = "/Category[@name=PLL]/";
    bool hasPll = t->hasPll();
    if (hasPll) {
        flag(pll + "ChangeFrequencyOnReset", XVAL_PLL_CHANGE_FREQ_ON_RESET, 10);
        hex(pll + "ChargePumpFreq", XVAL_PLL_CHARGE_PUMP_FREQ);
        hex(pll + "ClockLockCriteria", XVAL_PLL_CLOCK_LOCK_CRITERIA);
        dec(pll + "oscFrequency", XVAL_PLL_OSC_FREQUENCY);
    }
    int clockType = 0;
    std::string text;
    if (hasPll && read(pll + "ClockType", text)) {
        clockType = XuString::toInt(text, 10) != 0 ? 1 : 0;
    } else if (t->hasInternalClock() || t->hasExternalClock()) {
        clockType = t->hasInternalClock() ? 2 : 3;
        std::string source;
        if (read("/Category[@name=TargetClock]/clockSource", source) && XuString::equalsNoCase(source, "External") &&
            t->hasExternalClock())
            clockType = 3;
    }
    t->setIntValue(XVAL_CLOCK_TYPE, clockType, true);
    const std::string clk = "/Category[@name=TargetClock]/";
    int frequency = 0;
    if (read(clk + "systemClockFrequency", text)) frequency = XuString::toInt(text, 10);
    if (read(clk + "frequency", text)) frequency = XuString::toInt(text, 10);
    if (frequency == 0 && read(clk + (clockType == 3 ? "extFrequency" : "intFrequency"), text))
        frequency = XuString::toInt(text, 10);
    if (frequency != 0) t->setIntValue(XVAL_FREQUENCY, frequency, true);
    for (int cs = 0; cs < 4; ++cs) {
        std::string base = XuString::format("/Category[@name=ExternalMemoryIO]/Option[@name=CS%d]/", cs);
        hex(base + "BusMode", XVAL_CS0_BUS_MODE + 4 * cs);
        hex(base + "ControlRegister", XVAL_CS0_CONTROL_REG + 4 * cs);
        hex(base + "Lower", XVAL_CS0_LOWER + 4 * cs);
        hex(base + "Upper", XVAL_CS0_UPPER + 4 * cs);
    }
    const std::string flash = "/Category[@name=Flash]/";
    std::string manufacturer, device;
    bool haveManufacturer = read(flash + "Manufacture", manufacturer);
    bool haveDevice = read(flash + "Flash_Device", device);
    if (haveManufacturer) t->setStringValue(XVAL_FLASH_MANUFACTURER, manufacturer, true);
    if (haveDevice) t->setStringValue(XVAL_FLASH_DEVICE, device, true);
    hex(flash + "externalAddress", XVAL_FLASH_EXT_ADDRESS);
    dec(flash + "units", XVAL_FLASH_UNITS);
    if (read(flash + "MemoryType", text)) {
        int type = XuString::toInt(text, 10);
        bool external = !manufacturer.empty() && !device.empty();
        bool internalFlag = type == 0 || type == 2;
        bool externalFlag = (type == 1 || type == 2) && external;
        t->setBoolValue(XVAL_FLASH_USING_INTERNAL, internalFlag, true);
        t->setBoolValue(XVAL_FLASH_USING_EXTERNAL, externalFlag, true);
    }
    XCpuRegistry* cpus = XModelServices::get().cpuRegistry;
    if (cpus && cpus->getFamilyNumber() == 1) {
        hex("/Category[@name=Memory]/Option[@name=RAM]/Lower", XVAL_FLASH_EXT_RAM_LOWER);
        hex("/Category[@name=Memory]/Option[@name=RAM]/Upper", XVAL_FLASH_EXT_RAM_UPPER);
    }
    if (read("/Category[@name=TargetInterface]/Tvcc", text)) t->setStringValue(XVAL_VOLTAGE, text, true);
    hex("/Category[@name=TargetInterface]/optionBitsMask", XVAL_OPTION_BITS_MASK);
}

bool XtConverter::saveTarget() {
    XuMutexLock lock(&m_mutex);
    return m_target != nullptr && m_target->save(true);
}

void XtConverter::postError(const std::string& text) { XModelServices::get().post("ERROR", kOutputError, text + "\n"); }

void XtConverter::postInfo(const std::string& text) { XModelServices::get().post("", kOutputPlain, text + "\n"); }

bool XtTargetRegistry::importTargetFile(const std::string& path, const std::string& destination) {
    XtConverter converter(this);
    converter.setTargetDirectory(destination);
    int kind = 0;
    std::string name;
    bool created = false;
    if (!converter.convertFile(path, kind, name, created)) return false;
    if (created)
        XModelServices::get().post("Notice", kOutputPlain,
                                   "Target \"" + name + "\" created from the target file \"" + path + "\".\n");
    else
        XModelServices::get().showMessage(0,
                                          "No New Target was created.\nThe data in the file specified matches "
                                          "that in the existing target \"" +
                                              name + "\".");
    return true;
}
