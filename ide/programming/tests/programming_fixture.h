// Shared set-up of the programming tests.
//
// Two kinds of installation: the target tests' temporary Installation with
// the core configuration over it (for the databases, state and OTP
// operations, with settings from a test extension), and the same
// installation started as the IDE's headless start-up does it (HeadlessIde:
// the project factory and the project's own settings extension), for runs
// on a real project. The bundled example is assembled and linked once per
// test program by the real tools; its Intel hex image is the flash file.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "composer.h"
#include "family_fixture.h"
#include "headless.h"
#include "process.h"
#include "programming.h"
#include "project.h"
#include "xflashdata.h"
#include "xprojectregistry.h"
#include "xuint96.h"

namespace progtest {

using namespace targettest;

// Runs a program of the build tree in a folder; false (with its output in
// log) when it fails.
inline bool runTool(const std::vector<std::string>& argv, const fs::path& folder, std::string& log) {
    velmora::platform::ChildProcess child;
    velmora::platform::SpawnOptions options;
    options.argv = argv;
    options.workDir = folder.string();
    options.mergeErrors = true;
    if (!child.start(options)) {
        log = child.error();
        return false;
    }
    std::string errors;
    child.readAll(log, errors, 60000);
    return child.wait(60000) && child.status().exited && child.status().code == 0;
}

// The bundled example assembled for VexaP53 and linked: a folder holding
// sum.hex and sum.lod, made once and kept for the program's life. The path
// is never destroyed, so that the removal at exit still has it after the
// statics made later are gone; a child the program forks leaves it alone.
inline const fs::path& sumExample() {
    static const pid_t owner = ::getpid();
    static const fs::path* folder = [] {
        std::string tmpl = (fs::temp_directory_path() / "velmora-sum-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no folder for the example: " + tmpl);
        const fs::path dir = tmpl;
        std::string log;
        for (const char* f : {"sum.asm", "sum.lnk"}) fs::copy(buildPath("src/examples/sum/") + f, dir / f);
        if (!runTool({buildPath("bin/vexaasm"), "-cpu:VexaP53", "-quiet", "sum.asm"}, dir, log) ||
            !runTool({buildPath("bin/vexalink"), "@sum.lnk"}, dir, log)) {
            std::error_code ec;
            fs::remove_all(dir, ec);
            throw std::runtime_error("building the example failed: " + log);
        }
        std::atexit([] {
            std::error_code ec;
            if (::getpid() == owner) fs::remove_all(*folder, ec);
        });
        return new fs::path(dir);
    }();
    return *folder;
}

inline std::string sumHex() { return (sumExample() / "sum.hex").string(); }

// The data bytes of an Intel hex file by address, read by the test itself.
inline std::map<uint32_t, uint8_t> hexBytes(const std::string& path) {
    std::map<uint32_t, uint8_t> out;
    std::ifstream in(path);
    std::string line;
    uint32_t base = 0;
    while (std::getline(in, line)) {
        if (line.size() < 11 || line[0] != ':') continue;
        const unsigned n = std::stoul(line.substr(1, 2), nullptr, 16);
        const unsigned address = std::stoul(line.substr(3, 4), nullptr, 16);
        const std::string type = line.substr(7, 2);
        if (type == "04") base = std::stoul(line.substr(9, 4), nullptr, 16) << 16;
        if (type != "00") continue;
        for (unsigned i = 0; i < n; ++i)
            out[base + address + i] = static_cast<uint8_t>(std::stoul(line.substr(9 + 2 * i, 2), nullptr, 16));
    }
    return out;
}

// Writes an Intel hex file: the runs of bytes at their addresses in records
// of 16 bytes, with extended linear address records where the 64 KB page
// changes, and the end record.
inline void writeHex(const fs::path& path, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& runs) {
    std::ofstream out(path);
    auto record = [&](unsigned type, unsigned address, const uint8_t* data, unsigned n) {
        unsigned sum = n + (address >> 8 & 0xFF) + (address & 0xFF) + type;
        char head[16];
        std::snprintf(head, sizeof head, ":%02X%04X%02X", n, address & 0xFFFF, type);
        out << head;
        for (unsigned i = 0; i < n; ++i) {
            char b[3];
            std::snprintf(b, sizeof b, "%02X", data[i]);
            out << b;
            sum += data[i];
        }
        char c[3];
        std::snprintf(c, sizeof c, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
        out << c << "\n";
    };
    uint32_t page = 0;
    for (const auto& [start, bytes] : runs) {
        for (size_t at = 0; at < bytes.size(); at += 16) {
            const uint32_t address = start + static_cast<uint32_t>(at);
            if ((address >> 16) != page) {
                page = address >> 16;
                const uint8_t p[2] = {static_cast<uint8_t>(page >> 8), static_cast<uint8_t>(page)};
                record(4, 0, p, 2);
            }
            record(0, address, bytes.data() + at, static_cast<unsigned>(std::min<size_t>(16, bytes.size() - at)));
        }
    }
    record(1, 0, nullptr, 0);
}

// Programmer settings a test sets by hand: each value answers once set.
struct TestSettings : XIFlashDataExtension {
    std::map<std::string, XuInt96> values;
    std::vector<std::string> files;
    bool filesHandled = true;

    bool get(const char* key, XuInt96& out) const {
        auto found = values.find(key);
        if (found == values.end()) return false;
        out = found->second;
        return true;
    }
    template <class T>
    bool getAs(const char* key, T& out) const {
        XuInt96 v;
        if (!get(key, v)) return false;
        out = static_cast<T>(v.low());
        return true;
    }
    bool set(const char* key, const XuInt96& v) {
        values[key] = v;
        return true;
    }
    bool getSnEnable(bool& out) override { return getAs("snenable", out); }
    bool setSnEnable(bool v) override { return set("snenable", XuInt96(v ? 1u : 0u)); }
    bool getSn(XuInt96& out) override { return get("sn", out); }
    bool setSn(const XuInt96& v) override { return set("sn", v); }
    bool getSnAddress(std::int32_t& out) override { return getAs("snaddress", out); }
    bool setSnAddress(std::int32_t v) override { return set("snaddress", XuInt96(static_cast<unsigned>(v))); }
    bool getSnStep(XuInt96& out) override { return get("snstep", out); }
    bool setSnStep(const XuInt96& v) override { return set("snstep", v); }
    bool getIncludeSerial(bool& out) override { return getAs("includeserial", out); }
    bool setIncludeSerial(bool v) override { return set("includeserial", XuInt96(v ? 1u : 0u)); }
    bool getSnSize(std::int32_t& out) override { return getAs("snsize", out); }
    bool setSnSize(std::int32_t v) override { return set("snsize", XuInt96(static_cast<unsigned>(v))); }
    bool getEraseInfoPage(bool& out) override { return getAs("eraseinfopage", out); }
    bool setEraseInfoPage(bool v) override { return set("eraseinfopage", XuInt96(v ? 1u : 0u)); }
    bool getUseNvds(bool& out) override { return getAs("usenvds", out); }
    bool getUseInfoPage(bool& out) override { return getAs("useinfopage", out); }
    bool getEraseBeforeBurn(bool& out) override { return getAs("erasebeforeburn", out); }
    bool setEraseBeforeBurn(bool v) override { return set("erasebeforeburn", XuInt96(v ? 1u : 0u)); }
    bool getOffset(std::int32_t& out) override { return getAs("offset", out); }
    bool setOffset(std::int32_t v) override { return set("offset", XuInt96(static_cast<unsigned>(v))); }
    bool getUsePageErase(bool& out) override { return getAs("usepageerase", out); }
    bool getIncludeOptionBits(bool& out) override { return getAs("includeoptionbits", out); }
    bool getSnMode(std::int32_t& out) override { return getAs("snmode", out); }
    bool getFillMode(std::int32_t& out) override { return getAs("fillmode", out); }
    bool getFillValue(std::int32_t& out) override { return getAs("fillvalue", out); }
    bool getFlashOptionFlags(std::int32_t& out) override { return getAs("optionflags", out); }
    bool getWriteFlashOptions(bool& out) override { return getAs("writeoptions", out); }
    bool getFlashOptionWord(std::uint32_t& out) override { return getAs("optionword", out); }
    bool getUseFlashOptionWord(bool& out) override { return getAs("useoptionword", out); }
    bool getFlashFiles(std::vector<std::string>& out) override {
        if (!filesHandled) return false;
        out = files;
        return true;
    }
    bool addFlashFile(const std::string& path, bool) override {
        if (!filesHandled) return false;
        files.push_back(path);
        return true;
    }
    bool removeFlashFiles() override {
        if (!filesHandled) return false;
        files.clear();
        return true;
    }
};

// An OTP family ("Pella", family number 2) for the OTP tests: the CPU P8
// (ROM 1000h in a 16-bit code space "C", two option bits at bit positions 3
// and 5) and the ROM-less P9R, and a database naming P8 under the emulators
// and the USB OTP programmer, with an alias, family defaults and a family
// of its own for P9R.
inline const std::string kOtpCpu =
    "<Clock><clockType>oscillator</clockType><frequency>8000000</frequency></Clock>"
    "<Memory><romSize readOnly=\"true\">4096</romSize><MemorySpaces readOnly=\"true\">" +
    space("ROM", "C", 16, "0", "FFF") + space("RAM", "D", 16) +
    "</MemorySpaces></Memory><hasOtpProgramming readOnly=\"true\">true</hasOtpProgramming>"
    "<UserOptions readOnly=\"true\"><hasReadOption>true</hasReadOption><optionSize>1</optionSize>"
    "<OptionBit name=\"0\"><description>Watchdog at reset</description><bitPosition>3</bitPosition></OptionBit>"
    "<OptionBit name=\"1\"><description>Read protect</description><bitPosition>5</bitPosition></OptionBit>"
    "</UserOptions>";

inline const char* const kOtpDevices =
    "<otpdevices>"
    "<EMULATOR name=\"emulator\"><cpufamily name=\"pellafamily\">"
    "<algorithm>pf.hex</algorithm><ALGORITHMHIGHVCC>pfhv.hex</ALGORITHMHIGHVCC>"
    "<device name=\"P8\"><algorithm>p8.hex</algorithm><algorithmHighVcc></algorithmHighVcc></device>"
    "<device name=\"P8A\"><alias>P8</alias></device>"
    "<device name=\"P7\"><algorithm>p7.hex</algorithm></device>"
    "</cpufamily></EMULATOR>"
    "<Emulator name=\"OTP_Programmer_USB\">"
    "<CpuFamily name=\"PellaFamily\"><Device name=\"P8\"><algorithm>p8.hex</algorithm>"
    "<algorithmHighVcc>p8hv.hex</algorithmHighVcc></Device><Device name=\"U1\"><Alias>P8</Alias>"
    "<algorithm>u1.hex</algorithm></Device></CpuFamily>"
    "<CpuFamily name=\"Bare\"><Device name=\"P9R\"/></CpuFamily>"
    "</Emulator></otpdevices>";

// Adds the OTP family and its database to the installation; the tool kind 9
// (USB OTP programmer) reaches its driver as bin/obVexaUsb.so.
inline void addOtpFamily(Installation& install) {
    FamilySpec f;
    f.group = "Pella";
    f.family = "PellaFamily";
    f.cpu = "P8";
    f.cpuXml = kOtpCpu;
    f.familyXml = "<cpu>P9R</cpu>";
    addFamily(install, f);
    install.write("config/P9R.tcpu", "<Cpu name=\"P9R\"><cpuFamily>PellaFamily</cpuFamily><isRomless/>" +
                                         std::string("<Registers readOnly=\"true\"/></Cpu>\n"));
    install.write("config/OtpDevice.xml", kOtpDevices);
}

// A temporary installation with the core configuration over it and the
// programming parts registered; the settings come from a TestSettings.
class ProgrammingTest : public ::testing::Test {
protected:
    void SetUp() override { registerProgrammingParts(); }
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& l : install.output.lines()) std::cerr << l.category << ": " << l.text << "\n";
            if (install.config)
                for (const std::string& m : flash()->getMessages()) std::cerr << "flash: " << m << "\n";
        }
        if (install.config) flash()->removeExtension(&settings);
        install.stop();
    }
    void start(const std::string& target, const std::string& tool, const std::string& group = "Draxi") {
        install.start(target, tool, group);
        flash()->addExtension(&settings);
    }
    XFlashData* flash() { return install.config->getFlashData(); }
    XOtpData* otp() { return install.config->getOtpData(); }
    // The flash messages, in order.
    std::vector<std::string> messages() { return flash()->getMessages(); }
    bool hasMessage(const std::string& text) {
        for (const std::string& m : messages())
            if (m == text) return true;
        return false;
    }

    Installation install;
    TestSettings settings;
};

// The installation started as the IDE's headless start-up does, with the
// project model and its settings extension: for runs on real projects.
class ProjectProgrammingTest : public ::testing::Test {
protected:
    void SetUp() override { registerProgrammingParts(); }
    void TearDown() override {
        if (HasFailure()) {
            for (const auto& l : install.output.lines()) std::cerr << l.category << ": " << l.text << "\n";
            if (ide)
                for (const std::string& m : flash()->getMessages()) std::cerr << "flash: " << m << "\n";
        }
        if (ide) {
            if (XtTarget* t = install.targets()->getCurrentTarget())
                if (auto* l = velmora::target::XtTargetComm::of(t)) l->disconnect();
            install.config->getPromptRouter()->removeHandler(&install.prompt);
            install.config->getOutputBroker()->removeListener(&install.output);
            install.config = nullptr;
            ide.reset();
        }
        ::setenv("VELMORA_HOME", VELMORA_BUILD_DIR, 1);
    }
    void start() {
        ::setenv("VELMORA_HOME", install.root.c_str(), 1);
        ide = std::make_unique<HeadlessIde>();
        install.config = ide->config();
        install.config->getOutputBroker()->addListener(&install.output);
        install.config->getPromptRouter()->addHandler(&install.prompt);
    }
    // A project of the shipped templates in the installation's folder,
    // made active.
    Project* createProject(const std::string& name, const std::string& cpu) {
        ProjectParams params("Executable", "Standard");
        XProjectRegistry* projects = install.config->getProjectRegistry();
        const fs::path folder = install.root / "projects";
        fs::create_directories(folder);
        if (!projects->createProject((folder / name).string(), cpu, true, true, false, &params)) return nullptr;
        return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    }
    XFlashData* flash() { return install.config->getFlashData(); }
    bool hasMessage(const std::string& text) {
        for (const std::string& m : flash()->getMessages())
            if (m == text) return true;
        return false;
    }

    Installation install;
    std::unique_ptr<HeadlessIde> ide;
};

}  // namespace progtest
