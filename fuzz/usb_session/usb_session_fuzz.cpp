// Fuzz target: a whole session of the USB debug driver as the IDE runs one
// (open with its version requests, connect, registers, memory, a
// breakpoint, a run with its event, a stop, the status, close), through the
// USB link and its reader, with a cable whose every transfer to the host
// comes from the input.
//
// Input: transfers, each a byte of flags, a byte of length n and n bytes
// (fewer when the input ends). Flag bit 0: the transfer waits until the
// driver has written a request the transfers before have not answered yet
// (a reply's first piece), else it follows the one before at once (a
// reply's next piece, an event the cable sends by itself). The cable takes
// every request. When the input is used up every read fails, as on a cable
// that was pulled out: the link goes down and the session ends. Replies
// that never come cost the short reply wait of the settings written here.
//
// The session must end (the close returns, the link's reader ends), within
// its buffers; what each call answers is the cable's affair.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cabledevice.h"
#include "folders.h"
#include "fuzz_support.h"
#include "obrecords.h"
#include "tokens.h"
#include "usb.h"

namespace {

using velmora::platform::UsbResult;
const std::string kGuid = "5a4e3f10-8b2c-4d71-9e6a-2f0c1b7d3e55";
constexpr uint8_t kIn = 0x81, kOut = 0x01;

// The cable's side of one input: the transfers to the host, released by the
// requests the driver writes.
class Script {
public:
    void start(const uint8_t* data, size_t size) {
        std::lock_guard<std::mutex> g(m_guard);
        m_input.assign(data, data + size);
        m_at = 0;
        m_requests = 0;
        m_current.clear();
    }
    void request() {
        {
            std::lock_guard<std::mutex> g(m_guard);
            ++m_requests;
        }
        m_changed.notify_all();
    }
    // A handle was aborted: its waiting read ends.
    void wake() {
        { std::lock_guard<std::mutex> g(m_guard); }
        m_changed.notify_all();
    }
    // The next bytes of the transfer being read, at most length of them.
    UsbResult read(uint8_t* data, uint32_t length, uint32_t* transferred, const std::atomic<bool>& aborted) {
        std::unique_lock<std::mutex> g(m_guard);
        if (m_current.empty()) {
            if (m_at >= m_input.size()) return UsbResult::Failed;
            const bool waits = (m_input[m_at] & 1) != 0;
            if (waits) {
                m_changed.wait(g, [&] { return aborted || m_requests > 0; });
                if (aborted) return UsbResult::Cancelled;
                --m_requests;
            }
            const size_t n = m_at + 1 < m_input.size() ? m_input[m_at + 1] : 0;
            m_at += 2;
            const size_t take = std::min(n, m_input.size() - std::min(m_at, m_input.size()));
            if (take > 0)
                m_current.assign(m_input.begin() + static_cast<long>(m_at),
                                 m_input.begin() + static_cast<long>(m_at + take));
            m_at += take;
            if (m_current.empty()) return UsbResult::Ok;  // a transfer of no bytes
        }
        const uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(m_current.size()));
        std::memcpy(data, m_current.data(), n);
        m_current.erase(m_current.begin(), m_current.begin() + n);
        *transferred = n;
        return UsbResult::Ok;
    }

private:
    std::mutex m_guard;
    std::condition_variable m_changed;
    std::vector<uint8_t> m_input;
    size_t m_at = 0;
    int m_requests = 0;
    std::vector<uint8_t> m_current;
};

Script script;

std::string utf16(const std::string& text) {
    std::string d(2, '\0');
    for (char c : text) d += std::string{c, '\0'};
    d[0] = static_cast<char>(d.size());
    d[1] = 3;
    return d;
}

struct Cable : velmora::platform::UsbHandle {
    UsbResult control(const velmora::platform::UsbSetup& s, uint8_t* data, uint32_t* transferred, uint32_t) override {
        *transferred = 0;
        if (s.requestType != 0x80 || s.request != 6) return UsbResult::Stalled;
        const uint8_t type = s.value >> 8, index = s.value & 0xFF;
        std::string d;
        if (type == 1) {
            d = std::string{18, 1, 0, 2, 0, 0, 0, 64, 0x71, 0x1A, 16, 0, 0, 1, 1, 2, 3, 1};
        } else if (type == 2) {
            d = std::string{9, 2, 32, 0, 1, 1, 0, static_cast<char>(0x80), 50};
            d += std::string{9, 4, 0, 0, 2, static_cast<char>(0xFF), 0, 0, 4};
            d += std::string{7, 5, static_cast<char>(kIn), 2, 0, 2, 0};
            d += std::string{7, 5, static_cast<char>(kOut), 2, 0, 2, 0};
        } else if (type == 3) {
            d = index == 0 ? std::string{4, 3, 9, 4} : utf16(index == 3 ? "VEYL0001" : index == 4 ? kGuid : "Veyl");
        } else {
            return UsbResult::Stalled;
        }
        *transferred = std::min<uint32_t>(s.length, static_cast<uint32_t>(d.size()));
        std::memcpy(data, d.data(), *transferred);
        return UsbResult::Ok;
    }
    UsbResult bulk(uint8_t endpoint, uint8_t* data, uint32_t length, uint32_t* transferred, uint32_t) override {
        *transferred = 0;
        if (aborted) return UsbResult::Cancelled;
        if (endpoint == kOut) {
            script.request();
            *transferred = length;
            return UsbResult::Ok;
        }
        if (endpoint != kIn) return UsbResult::Stalled;
        return script.read(data, length, transferred, aborted);
    }
    void abort() override {
        aborted = true;
        script.wake();
    }
    UsbResult setConfiguration(int) override { return UsbResult::Ok; }
    UsbResult reset() override { return UsbResult::Ok; }
    std::atomic<bool> aborted{false};
};

struct Bus : velmora::platform::UsbBackend {
    bool list(std::vector<velmora::platform::UsbDeviceInfo>& out) override {
        out = {{0x1A71, 16, 0x0100, "VEYL0001", kGuid, "cable"}};
        return true;
    }
    std::unique_ptr<velmora::platform::UsbHandle> open(const std::string&) override {
        return std::make_unique<Cable>();
    }
};

std::string scriptPath;

void noStatus(const char*) {}

ObControlBlock block(uint32_t code, std::initializer_list<uint32_t> params, uint32_t v1 = 0, uint32_t v2 = 0) {
    ObControlBlock b{};
    b.code = code;
    b.value1 = v1;
    b.value2 = v2;
    size_t i = 0;
    for (uint32_t p : params) b.params[i++] = p;
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    namespace fs = std::filesystem;
    const std::string& scratch = velmora::fuzz::prepare();
    // The settings folder: the installation's command scripts and error
    // texts, and reply waits short enough for inputs that leave requests
    // unanswered.
    const fs::path config = velmora::platform::installSubdir("config");
    for (const char* name : {"VexaFlash.ini", "ICEError.ini"})
        fs::copy_file(config / name, fs::path(scratch) / name, fs::copy_options::overwrite_existing);
    std::ofstream(fs::path(scratch) / "driver.ini")
        << "[EMULINK]\nUsbDriverGUID=" << kGuid << "\nDTLiResponseTimeout=5\nCommRetry=1\nWriteTimeout=20\n";
    velmora::fuzz::keepScratch();
    scriptPath = (fs::path(scratch) / "VexaFlash.ini").string();
    velmora::platform::setUsbBackend(std::make_shared<Bus>());
    // A stop the cable never reports is waited for a few milliseconds, not
    // two seconds (the cable tests check the real waits).
    velmora::driver::CableTiming& timing = velmora::driver::cableTiming();
    timing.stopPollMs = 1;
    timing.stopPolls = 3;
    timing.massEraseMs = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    script.start(data, size);
    ObConfigBlock config{};
    config.hostWord0 = 3;
    config.byteOrder = 2;
    config.linkKind = OB_LINK_USB;
    config.scriptPath = velmora::platform::issueToken(scriptPath.c_str());
    int error = -1;
    ObHandle* h = ob_Open(&config, noStatus, &error);
    if (h != nullptr) {
        ObTargetSettings s{};
        s.size = sizeof s;
        std::strcpy(s.cpuName, "VEXAP53");
        s.clockFrequency = s.debugClock = 20000000;
        s.adlMode = 1;
        s.splStack = 0xFFFF00;
        s.spsStack = 0xFF00;
        s.agentRamAddress = 0xFFC000;
        s.agentRamSize = 4096;
        ObControlBlock connect = block(OB_CTL_CONNECT, {});
        std::memcpy(connect.params, &s, sizeof s);
        ob_Control(h, connect);
        int32_t value = 0;
        const uint32_t valueToken = velmora::platform::issueToken(&value);
        ob_Control(h, block(OB_CTL_READ_REGISTER, {0, 21, valueToken}));
        ob_Control(h, block(OB_CTL_WRITE_REGISTER, {0, 21, 0xFFE000}));
        uint8_t memory[64] = {};
        void* into = memory;
        ob_ReadMem(h, 0, 0, 0xFFE000, sizeof memory, 0, &into);
        const uint8_t program[] = {0x3E, 0x2A, 0x00, 0x76};
        ob_WriteMem(h, 0, 0, 0xFFE000, sizeof program, 0, program);
        ObEventSpec bp{};
        bp.kind = OB_KIND_BREAKPOINT;
        bp.subKind = OB_BP_ADDRESS;
        bp.eventNumber = 1;
        bp.address = 0xFFE002;
        ob_SetEvent(h, &bp);
        ob_Control(h, block(OB_CTL_RUN, {}));
        ObEventRecord event{};
        ob_GetEvent(h, &event, 5, 1);
        ob_Control(h, block(OB_CTL_RUN, {}, 0, 1));
        ob_Control(h, block(OB_CTL_TARGET_STATUS, {valueToken}));
        velmora::platform::releaseTokenOf(&value);
        if (ob_Close(h) != 0) {
            std::fprintf(stderr, "usb_session: the close of an open session failed\n");
            std::abort();
        }
    }
    velmora::platform::releaseTokenOf(scriptPath.c_str());
    return 0;
}
