// The command actions of the flash programmer and the OTP operations
// (targetactions.h): FLASH SETUP, HELP, OPTIONS and the flash operations,
// OTP SETUP and the OTP operations.
//
// The settings are the project's flash data and the OTP data; the work is
// the flash programmer's (one per command, serving every board of a REPEAT
// loop) and the OTP operations object's. A REPEAT loop asks a forced
// question between boards: cmdrun puts it on its terminal, the IDE in a
// message box.
#include "configuration.h"
#include "debugger.h"
#include "executor.h"
#include "guarded.h"
#include "project.h"
#include "scriptactions.h"
#include "targetactions.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xflashdata.h"
#include "xflashloader.h"
#include "xotpdata.h"
#include "xotpops.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xttarget.h"
#include "xttargetregistry.h"
#include "xuexception.h"
#include "xuint96.h"
#include "xustring.h"

namespace velmora::cmdactions {

namespace {

// The two line kinds of this file. cmdFlashOperation picks between them by the operation's result,
// so they carry meaning for a script and not just for the display.
constexpr int kOutput = 1;
constexpr int kError = 3;
const char* const kNoFlash = "Flash operations are not supported for the selected CPU";
const char* const kInSession = "Flash operations are not supported during debugger session.";
const char* const kNoConfiguration = "Could not determine the current configuration.";
const char* const kNoOtp = "OTP not available for current CPU selection.";

void post(const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine("Command", text, kind);
}

// Null for no open project and also for a registered project that is not a Project, so a caller
// has one test for both.
Project* activeProject(CoreRef& core) {
    XProjectRegistry* registry = core->getProjectRegistry();
    return dynamic_cast<Project*>(registry->getProject(registry->getActiveProjectPath()));
}

// Takes a CoreRef of its own, so commands can ask it before they make theirs.
bool cpuHasFlash() {
    CoreRef core;
    return core->getCpuRegistry()->isFlashSupported();
}

// exists() comes first so that instance() is called only when there is a debugger to ask.
bool sessionActive() { return Debugger::exists() && Debugger::instance().isSessionActive(); }

bool hasConfiguration(CoreRef& core) {
    Project* project = activeProject(core);
    return project && project->getActiveConfiguration();
}

bool askYesNo(const std::string& text) {
    // Starts as No, so a question that comes back without an answer ends a REPEAT loop instead of
    // starting on another board. The last argument marks the question as forced.
    int answer = XPROMPT_ANSWER_NO;
    CoreRef core;
    core->getPromptRouter()->askQuestion(text, XPROMPT_YES_NO, &answer, true);
    return answer == XPROMPT_ANSWER_YES;
}

// A name the flash database's path queries take as it is: "[", "]" and "/"
// would select another element there.
bool isPlainDeviceName(const std::string& name) { return name.find_first_of("[]/") == std::string::npos; }

uint32_t hexValue(const std::string& text) {
    // Reads up to the first character that is not a hex digit, with or without a leading 0x:
    // "0x1F00" and "1F00" both give 0x1F00. Text that doesn't start with a number leaves the 0 set
    // here.
    unsigned long value = 0;
    std::sscanf(text.c_str(), "%lx", &value);
    return static_cast<uint32_t>(value);
}

// The words bring their own line end, so the setup lines that use them add none.
const char* trueFalse(bool on) { return on ? "True\n" : "False\n"; }

// An argument past the end reads as the empty string, and as -1 in numberAt. These are the same
// marks cmdFlashOptions uses for "not given", so a short argument list changes only what it names.
std::string textAt(ExecutorArgs& a, std::size_t i) { return i < a.size() ? a[i].text : std::string(); }
int64_t numberAt(ExecutorArgs& a, std::size_t i) { return i < a.size() ? a[i].number : -1; }

}  // namespace

// Applies a record of optional settings to the project's flash data. An empty text or a -1 leaves
// its setting alone. The checks at the top refuse the whole command, while a bad number further
// down is reported and the remaining settings are still applied.
void cmdFlashOptions(const FlashOptionsRecord& r) {
    CommandsRunningGuard guard;
    if (!cpuHasFlash()) return post(kNoFlash, kError);
    CoreRef core;
    if (!activeProject(core))
        return post("No project is currently open.  Please open a project and try again.", kError);
    if (!hasConfiguration(core)) return post(kNoConfiguration, kError);
    // Names that would steer the database's queries elsewhere are refused
    // before anything changes.
    for (const std::string* name : {&r.manufacturer, &r.device})
        if (!isPlainDeviceName(*name))
            return post("Invalid flash device name \"" + *name + "\": it may not hold '[', ']' or '/'.", kError);
    XFlashData* flash = core->getFlashData();
    // What the CPU supports is asked once here and limits the choices below: 0 asks about internal
    // flash and 1 about external. The info page counts only together with internal flash.
    const bool internal = flash->isFlashSupported(0, "");
    const bool external = flash->isFlashSupported(1, "");
    const bool infoPage = internal && flash->hasInfoPage();
    if (!r.file.empty()) flash->setFlashFiles(r.file);
    if (r.units != -1) {
        // The range is tested on the 64-bit number, before it is narrowed to int, so a huge value
        // can't wrap into 1 to 8.
        if (r.units < 1 || r.units > 8) post("Number of Flash devices out of range (1 - 8)", kError);
        else flash->setExtFlashUnits(static_cast<int>(r.units));
    }
    if (!r.base.empty()) flash->setExtFlashAddress(hexValue(r.base));
    // The hex text is read as 32 unsigned bits and then taken as signed, so "FFFFFFF0" becomes an
    // offset of -16.
    if (!r.offset.empty()) flash->setOffset(static_cast<int32_t>(hexValue(r.offset)));
    // Each choice sets both switches, so nothing of an earlier choice remains. A memory the CPU
    // lacks is set to off: choosing 1 without external support leaves both off. Other values, -1
    // among them, keep the present choice.
    switch (r.memory) {
        case 0:
            flash->setUsingInternalFlash(internal);
            flash->setUsingExternalFlash(false);
            break;
        case 1:
            flash->setUsingInternalFlash(false);
            flash->setUsingExternalFlash(external);
            break;
        case 2:
            flash->setUsingInternalFlash(internal);
            flash->setUsingExternalFlash(external);
            break;
        default: break;
    }
    // A device needs both names, and it switches external flash on. Because this follows the
    // memory choice, memory 0 together with a device ends with internal and external both in use.
    if (external && !r.manufacturer.empty() && !r.device.empty()) {
        flash->setExtFlashManufacturer(r.manufacturer);
        flash->setExtFlashDevice(r.device);
        flash->setUsingExternalFlash(true);
    }
    if (r.eraseBeforeBurn != -1) flash->setEraseBeforeBurn(r.eraseBeforeBurn != 0);
    if (r.pageErase != -1) flash->setUsePageErase(r.pageErase != 0);
    // Unlike the two settings above, this one is dropped without a message when the CPU has no
    // info page.
    if (r.eraseInfoPage != -1 && infoPage) flash->setEraseInfoPage(r.eraseInfoPage != 0);
    if (r.includeSerial != -1) flash->setIncludeSerial(r.includeSerial != 0);
    if (!r.serialAddress.empty()) flash->setSnAddress(static_cast<int32_t>(hexValue(r.serialAddress)));
    if (!r.serialNumber.empty()) {
        // A size given in the same command counts ahead of the stored one, since the stored size
        // is updated only further down.
        int32_t size = 0;
        if (r.serialSize != -1) size = static_cast<int32_t>(r.serialSize);
        else flash->getSnSize(size);
        // Two hex digits make a byte, and the leading digits are the ones kept: with size 2,
        // "123456" is cut to "1234" and stored as 0x1234. Without a positive size the whole text
        // is used.
        const std::size_t digits = size > 0 ? static_cast<std::size_t>(size) * 2 : r.serialNumber.size();
        XuInt96 value;
        value.parseHex(r.serialNumber.substr(0, std::min(digits, r.serialNumber.size())));
        flash->setSn(value);
    }
    if (r.serialSize != -1) {
        if (r.serialSize < 1 || r.serialSize > 8) {
            post("Serial Size out of range (1 - 8)", kError);
        } else {
            // Only a size from 1 to 8 is stored. Eight bytes are 64 bits, which fits the 96-bit
            // number the serial is held in.
            flash->setSnSize(static_cast<int32_t>(r.serialSize));
            if (r.serialNumber.empty()) {
                // Set again so that it is held at the new size.
                XuInt96 value;
                // Done only when the command gave no serial number; one that was given has been
                // stored above already. The value goes through its hex text into a fresh number,
                // and nothing is stored when none can be read.
                if (flash->getSn(value)) {
                    XuInt96 again;
                    again.parseHex(value.toHex());
                    flash->setSn(again);
                }
            }
        }
    }
    if (!r.increment.empty()) {
        XuInt96 step;
        // The increment is decimal, unlike the serial number and the addresses, which are hex.
        // Text that doesn't parse leaves the old step in place.
        if (parseDecimalText(step, r.increment)) flash->setSnStep(step);
    }
    if (r.infoPage != -1 && infoPage) flash->setUseInfoPage(r.infoPage != 0);
    // NVDS has its own test on the active CPU and does not depend on the info page.
    if (r.nvds != -1 && flash->activeCpuHasNvds()) flash->setUseNvds(r.nvds != 0);
    if (r.autoSelect != -1) flash->setExtFlashAutoSelect(r.autoSelect != 0);
}

// Runs one flash operation, and with "repeat" runs it again for each board the user confirms. All
// conditions are checked once before the first board; the loop does not ask them again.
void cmdFlashOperation(int operation, bool repeat) {
    CommandsRunningGuard guard;
    {
        // This block ends the CoreRef before the flash work starts; the loop takes a new one only
        // to fetch the messages. The order of the checks decides which message is seen: during a
        // session the user is told of the session before CPU support is considered.
        CoreRef core;
        if (!activeProject(core))
            return post("No project is currently open.  Please open a project and try again.", kError);
        if (sessionActive()) return post(kInSession, kError);
        if (!cpuHasFlash()) return post(kNoFlash, kError);
        if (!hasConfiguration(core)) return post(kNoConfiguration, kError);
        if (!core->getTargetRegistry()->getCurrentTarget())
            return post("No active target.  Please select a target and try again.", kError);
    }
    const std::string prompt = std::string("If you want to flash another target follow these steps") +
                               "\n>> Power down target and disconnect" + "\n>> Connect to next target" +
                               "\n>> Power up target and Hit YES";
    // Made outside the loop so that the same loader, with whatever it holds, serves every board.
    XFlashLoader loader;
    for (;;) {
        // Set anew for each board, so the result of the last one can't carry over.
        bool done = false;
        switch (operation) {
            case 1: done = loader.erase(true); break;
            // Operations 2 and 3 are the same call and differ only in the flag. A number outside 1
            // to 6 returns at once, without a message and without the question.
            case 2: done = loader.programFlash(false); break;
            case 3: done = loader.programFlash(true); break;
            case 4: done = loader.verifyFiles(); break;
            case 5: done = loader.readSerialNumber(); break;
            case 6: done = loader.burnSerialNumber(true); break;
            default: return;
        }
        {
            // A failed operation's messages are errors, so that a script
            // sees the failure.
            CoreRef core;
            XFlashData* flash = core->getFlashData();
            // An empty line marks the end of the messages, so the loop posts lines up to the first
            // empty one.
            for (std::string line = flash->firstMessage(); !line.empty(); line = flash->nextMessage())
                post(line, done ? kOutput : kError);
            // Without this the next board of a REPEAT loop would show this board's messages again,
            // and under its own result.
            flash->clearMessages();
        }
        // The tests run from left to right, so the question appears only for a REPEAT command
        // whose operation succeeded. A failure ends the loop without asking.
        if (!repeat || !done || !askYesNo(prompt)) break;
    }
}

// Builds the whole report in one string and posts it once, so it reaches the Command page as one
// piece. It only reads the flash data.
void cmdFlashSetup() {
    if (!cpuHasFlash()) return post(kNoFlash, kError);
    if (sessionActive()) return post(kInSession, kError);
    CoreRef core;
    if (!activeProject(core))
        return post("No project is currently open.  Please open a project and try again.", kError);
    if (!hasConfiguration(core)) return post(kNoConfiguration, kError);
    XFlashData* flash = core->getFlashData();
    // Support and use are separate things: the first says what the CPU can do, the second what the
    // settings have chosen. The external lines below need both.
    const bool external = flash->isFlashSupported(1, "");
    const bool infoPage = flash->isFlashSupported(0, "") && flash->hasInfoPage();
    const bool useInternal = flash->isUsingInternalFlash();
    const bool useExternal = flash->isUsingExternalFlash();
    std::string files;
    flash->getFlashFiles(files);
    // Zero is what is printed if getOffset gives no value; the address and size of the serial
    // number are prepared in the same way further down.
    int32_t offset = 0;
    flash->getOffset(offset);
    std::string t = "=====================================================================\n";
    t += "======           Flash Setup Information                      =======\n";
    t += XuString::format("File:: %s\n", files.c_str());
    t += XuString::format("Offset::                 %X\n", static_cast<unsigned>(offset));
    t += useInternal && useExternal ? "Flash Memory::           Internal and External\n"
         : useInternal              ? "Flash Memory::           Internal\n"
         : useExternal              ? "Flash Memory::           External\n"
                                    : "Flash Memory::           None\n";
    if (external && useExternal) {
        t += XuString::format("External Flash Base::    0x%06x\n", static_cast<unsigned>(flash->getExtFlashAddress()));
        t += XuString::format("Number of Flash Devices::%d\n", flash->getExtFlashUnits());
        t += XuString::format("Flash Manufacture::      %s  ", flash->getExtFlashManufacturer().c_str());
        t += XuString::format("Device::      %s\n", flash->getExtFlashDevice().c_str());
        bool autoSelect = false;
        // The line appears only if the setting could be read, so a missing line means there is no
        // such setting and not that it is off. Page erase below follows the same rule.
        if (flash->getExtFlashAutoSelect(autoSelect))
            t += std::string("Device Auto Select::     ") + trueFalse(autoSelect);
    }
    // External support alone is enough for this line, whether or not external flash is in use;
    // otherwise the flash data must say that erasing can be chosen.
    if (external || flash->hasEraseEnable())
        t += std::string("Erase before Burn::      ") + trueFalse(flash->isEraseBeforeBurn());
    if (infoPage) t += std::string("Do Not Erase Info Page:: ") + trueFalse(flash->isEraseInfoPage());
    bool pageErase = false;
    if (flash->getUsePageErase(pageErase)) t += std::string("Use Page Erase::         ") + trueFalse(pageErase);
    t += std::string("Include Serial::         ") + trueFalse(flash->isIncludeSerial());
    XuInt96 serial, step;
    int32_t address = 0, size = 0;
    flash->getSn(serial);
    flash->getSnAddress(address);
    flash->getSnSize(size);
    flash->getSnStep(step);
    std::string digits = serial.toHex(true);
    // Shows just the digits that belong to the serial's size, two per byte, counted from the
    // right: size 4 keeps the last 8 digits. The smaller of the two lengths is taken so that the
    // subtraction below can't go under zero. A size of 0 shows them all.
    const std::size_t keep = size > 0 ? std::min(digits.size(), static_cast<std::size_t>(size) * 2) : digits.size();
    digits = digits.substr(digits.size() - keep);
    XuString::toUpper(digits);
    t += XuString::format("Serial Number::          0x%s\n", digits.c_str());
    t += XuString::format("Serial Address::         0x%06x\n", static_cast<unsigned>(address));
    t += XuString::format("Serial #Bytes::          %d\n", size);
    t += XuString::format("Serial Increment::       %s\n", step.toDecimal().c_str());
    if (infoPage) t += std::string("Info Page Enabled::      ") + trueFalse(flash->isUseInfoPage());
    if (flash->activeCpuHasNvds()) t += std::string("NVDS Enabled::      ") + trueFalse(flash->isUseNvds());
    t += "=====================================================================\n";
    post(t, kOutput);
}

void cmdFlashHelp() {
    if (!cpuHasFlash()) return post(kNoFlash, kError);
    // The table is plain text that nothing checks against the code. The 1-8 given for NUMFLASH and
    // SERIALSIZE repeats the limits in cmdFlashOptions, so a change there has to be made here too.
    static const char* const kLines[] = {
        "=====================================================================\n",
        "======           Flash Help                                   =======\n",
        "Flash Setup                              Displays Flash Setup in the Command Window\n",
        "Flash Help                               Displays Flash Command Format in the Command Window\n",
        "\n** Setting up Flash Options ** \n",
        "Flash Options \"<File Name>\"              File to be Flashed \n",
        "Flash Options FLASHBASE = \"<address>\"    Start Location for external Flash\n",
        "Flash Options NUMFLASH = <1-8>           Number of stack flash devices\n",
        "Flash Options OFFSET = \"<address>\"       Offset address in hex file\n",
        "Flash Options INTMEM                     Set to internal memory\n",
        "Flash Options EXTMEM                     Set to external memory\n",
        "Flash Options BOTHMEM                    Set to internal & external memory\n",
        "Flash Options MANUF=\"<manufacture name>\" DEVICE=\"<Name of Device>\"\n",
        "Flash Options NEBF                       No Erase Before Flash\n",
        "Flash Options EBF                        Erase Before Flash\n",
        "Flash Options NEIP                       No Erase Info Page\n",
        "Flash Options EIP                        Erase Info Page\n",
        "Flash Options NISN                       No Serial Included\n",
        "Flash Options ISN                        Serial Included\n",
        "Flash Options SERIALADDRESS = \"<address>\"       Serial Address\n",
        "Flash Options SERIALNUMBER = \"<Number in Hex>\"   Serial Value\n",
        "Flash Options SERIALSIZE = <1-8>         Number of bytes in Serial Value\n",
        "Flash Options INCREMENT = \"<Decimal value>\"   Increment value for Serial\n",
        "Flash Options NIP                        No Info Page\n",
        "Flash Options IP                         Info Page\n",
        "Flash Options NNVDS                      NVDS Disabled\n",
        "Flash Options NVDS                       NVDS Enabled\n",
        "\n** Executing Flash Commands ** \n",
        "Flash ERASE                              Erase flash \n",
        "Flash ERASE REPEAT                       Erase flash and Repeat\n",
        "Flash BURN                               Burn flash \n",
        "Flash BURN REPEAT                        Burn flash and Repeat\n",
        "Flash BURNVERIFY                         Burn and Verify flash \n",
        "Flash BURNVERIFY REPEAT                  Burn and Verify flash and Repeat\n",
        "Flash VERIFY                             Verify flash \n",
        "Flash VERIFY REPEAT                      Verify flash and Repeat\n",
        "Flash BURNSERIAL                         Burn serial \n",
        "Flash BURNSERIAL REPEAT                  Burn serial and Repeat\n",
        "Flash READSERIAL                         Read serial \n",
        "Flash READSERIAL REPEAT                  Read serial and Repeat\n",
        "=====================================================================\n",
    };
    std::string text;
    // Each entry ends its own line, so the entries are joined without a separator and posted as
    // one text.
    for (const char* line : kLines) text += line;
    post(text, kOutput);
}

namespace {

// Asks about the registry's current CPU; having none counts as having no OTP. Both OTP commands
// use this before they touch the OTP data.
bool otpCpu(CoreRef& core) {
    XCpu* cpu = core->getCpuRegistry()->getCurrentCpu();
    return cpu && cpu->hasOtpProgramming();
}

// Any mode but 1 and 2 reads as "NONE", which also covers a serial record that was never set.
const char* incrementWord(int32_t mode) { return mode == 1 ? "PSEUDO-RANDOM" : mode == 2 ? "SEQUENTIAL" : "NONE"; }

}  // namespace

void cmdOtpSetup() {
    CoreRef core;
    if (!otpCpu(core)) return post(kNoOtp, kOutput);
    XOtpData* otp = core->getOtpData();
    // Both the serial and the file information may be absent. Default values stand in for them, so
    // the setup can be shown before an OTP operation has stored anything.
    const OtpSerial serial = otp->serial ? *otp->serial : OtpSerial();
    const std::string file = otp->loadFileInfo ? otp->loadFileInfo->path : std::string();
    post(XuString::format("File :: %s\nOptionMask:: 0x%X\nSerialNumber :: 0x%X\nSerial Address:: 0x%X\nSerial "
                          "Size:: %d\nSerial Increment Method:: %s\n",
                          file.c_str(), otp->optionBitsMask, serial.value, serial.address, serial.size,
                          incrementWord(serial.mode)),
         kOutput);
}

// Stores the command's settings in the OTP data first, then runs the operation as often as the
// user asks. The numbers are 64-bit so that -1 can mean "not given" beside the full range of a
// 32-bit value.
void cmdOtpOperation(int operation, const std::string& file, int64_t optionBits, int64_t serialNumber,
                     int64_t serialAddress, int64_t serialSize, int64_t increment, int64_t pad, bool repeat) {
    XOtpOps* ops = nullptr;
    {
        CoreRef core;
        XDebugTool* tool = getActiveDebugTool();
        XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
        // Tested before the guard is taken and before any OTP data changes. An emulator is turned
        // away here, so the operations run only with a real debug tool, and the target is known to
        // exist when the next block uses it.
        if (!otpCpu(core) || !target || !tool || tool->isEmulator()) return post(kNoOtp, kOutput);
    }
    CommandsRunningGuard guard;
    {
        CoreRef core;
        XOtpRegistry* registry = core->getOtpRegistry();
        // The result is not used; the call is made for its effect on the registry, ahead of
        // fetching the operations object.
        registry->getOtpConfig();
        // The object belongs to the registry and outlives this block, so it is not deleted here.
        ops = registry->getOtpOps();
        XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
        std::string cpuName;
        // The CPU is found by the name the target gives, which need not be the registry's current
        // CPU that otpCpu looked at.
        target->getStringValue(XVAL_CPU, cpuName);
        XCpu* cpu = core->getCpuRegistry()->getCpu(cpuName);
        if (!cpu) return;
        XOtpData* otp = core->getOtpData();
        // The device name is replaced by the CPU family only during a session on a CPU that is not
        // romless; in other cases the name already stored stays.
        if (sessionActive() && !cpu->isRomless()) {
            std::string family;
            cpu->getStringValue(XVAL_CPU_FAMILY, family);
            otp->setDeviceName(family);
        }
        // No OPTIONBITS part stands for no option bits.
        otp->setOptionBitsMask(optionBits > 0 ? static_cast<uint32_t>(optionBits) : 0u);
        // A fresh record each time, so a part the command leaves out gets the record's default and
        // not the value of an earlier command. Zero is a real value here, hence the tests for >=
        // 0.
        OtpSerial serial;
        if (serialAddress >= 0) serial.address = static_cast<uint32_t>(serialAddress);
        if (increment >= 0) serial.mode = static_cast<int32_t>(increment);
        if (serialSize >= 0) serial.size = static_cast<int32_t>(serialSize);
        if (serialNumber >= 0) serial.value = static_cast<uint32_t>(serialNumber);
        otp->setSerial(serial);
        // A command without a file leaves the stored file information alone, padding included,
        // since padding is only looked at together with a file.
        if (!file.empty()) {
            OtpLoadFileInfo info;
            info.path = file;
            if (pad > 0) {
                info.pad = true;
                // One byte is used for padding, so 0x1FF gives 0xFF.
                info.padValue = static_cast<uint8_t>(pad & 0xFF);
            }
            otp->setLoadFileInfo(info);
        }
    }
    const std::string prompt =
        "If you want to Burn another target follow these steps\n>> Remove current Processor "
        "from OTP burner\n>> Insert new Processor\n>> Hit YES to Continue";
    for (;;) {
        // Value and result start afresh for each processor, so a checksum from the last one can't
        // be shown for the next.
        uint32_t value = 0;
        int result = XOtpOps::Failure;
        switch (operation) {
            case 1: result = ops->program(value); break;
            case 2: result = ops->verify(value); break;
            case 3: result = ops->blankCheck(); break;
            case 4: result = ops->memoryChecksum(value); break;
            case 5: result = ops->deviceChecksum(value); break;
            case 6: result = ops->copyToRam(value); break;
            case 7: result = ops->readOptionBits(value); break;
            default: return;
        }
        // A failure of any operation ends in the object's last message. On success only operations
        // 4 to 7 have a number to show; 1 to 3 post nothing here.
        if (result != XOtpOps::Success) {
            post(ops->lastMessage(), kError);
        } else if (operation == 4) {
            // Padded to at least five hex digits: a checksum of 0x1F3 is shown as 0x001F3.
            post(XuString::format("Ram Check Sum ::0x%05X", value), kOutput);
        } else if (operation == 5) {
            post(XuString::format("Device Check Sum ::0x%05X", value), kOutput);
        } else if (operation == 6) {
            post(XuString::format("ReadDevice Successfully.\nChecksum = 0x%05X", value), kOutput);
        } else if (operation == 7) {
            post(XuString::format("Options Mask ::0x%X", value), kOutput);
        }
        // Unlike the flash loop, this one asks after a failure too, so the user can put in another
        // processor and go on.
        if (!repeat || !askYesNo(prompt)) break;
    }
}

// Ties the command codes to the actions above. Each handler unpacks its arguments by position,
// runs the action and returns 1 through the comma operator, whatever the outcome; failures show
// only as posted lines.
void installProgrammingCommandActions() {
    setExecutorOperation(CMDCODE_FLASH, [](ExecutorArgs& a) {
        // Argument 0 is the operation and 1 the repeat mark. Only a mark of exactly 1 repeats, so
        // a missing one, read as -1, means a single run.
        return cmdFlashOperation(static_cast<int>(numberAt(a, 0)), numberAt(a, 1) == 1), 1;
    });
    setExecutorOperation(CMDCODE_FLASH_SETUP, [](ExecutorArgs&) { return cmdFlashSetup(), 1; });
    setExecutorOperation(CMDCODE_FLASH_HELP, [](ExecutorArgs&) { return cmdFlashHelp(), 1; });
    setExecutorOperation(CMDCODE_OTP_SETUP, [](ExecutorArgs&) { return cmdOtpSetup(), 1; });
    setExecutorOperation(CMDCODE_OTP, [](ExecutorArgs& a) {
        // Position 1 is the file text; the other eight are numbers, with the repeat mark last at
        // 8. Missing numbers arrive as -1, which cmdOtpOperation takes as not given.
        return cmdOtpOperation(static_cast<int>(numberAt(a, 0)), textAt(a, 1), numberAt(a, 2), numberAt(a, 3),
                               numberAt(a, 4), numberAt(a, 5), numberAt(a, 6), numberAt(a, 7), numberAt(a, 8) == 1),
               1;
    });
    setExecutorOperation(CMDCODE_FLASH_OPTIONS, [](ExecutorArgs& a) {
        // The 18 positions are fixed by whoever fills the arguments. Page erase and auto select
        // sit at 16 and 17, away from the related settings, so a new field belongs at the end and
        // never in between.
        FlashOptionsRecord r;
        r.file = textAt(a, 0);
        r.base = textAt(a, 1);
        r.units = numberAt(a, 2);
        r.offset = textAt(a, 3);
        r.memory = numberAt(a, 4);
        r.manufacturer = textAt(a, 5);
        r.device = textAt(a, 6);
        r.eraseBeforeBurn = numberAt(a, 7);
        r.eraseInfoPage = numberAt(a, 8);
        r.includeSerial = numberAt(a, 9);
        r.serialAddress = textAt(a, 10);
        r.serialNumber = textAt(a, 11);
        r.serialSize = numberAt(a, 12);
        r.increment = textAt(a, 13);
        r.infoPage = numberAt(a, 14);
        r.nvds = numberAt(a, 15);
        r.pageErase = numberAt(a, 16);
        r.autoSelect = numberAt(a, 17);
        return cmdFlashOptions(r), 1;
    });
}

}  // namespace velmora::cmdactions
