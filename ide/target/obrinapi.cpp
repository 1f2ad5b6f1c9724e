// XtObrinAPI, the UART listener list and the driver space codes.
#include "obrinapi.h"

#include <algorithm>
#include <vector>

#include "coreref.h"
#include "targetmessages.h"
#include "xcpuregistry.h"
#include "xustring.h"

namespace velmora::target {

// --- UART listeners -------------------------------------------------------

namespace {

struct UartListeners {
    std::mutex guard;
    std::vector<XtIUartListener*> list;
};

UartListeners& uartListeners() {
    static UartListeners l;
    return l;
}

// Delivery works on a copy taken under the lock, so a listener may add or
// remove listeners (its own entry included) while it is told.
void deliver(int uart, const char* data, int length) {
    std::vector<XtIUartListener*> copy;
    {
        std::lock_guard<std::mutex> lock(uartListeners().guard);
        copy = uartListeners().list;
    }
    for (XtIUartListener* l : copy) l->onUartData(uart, data, length);
}

}  // namespace

void addUartListener(XtIUartListener* listener) {
    if (listener == nullptr) return;
    std::lock_guard<std::mutex> lock(uartListeners().guard);
    auto& list = uartListeners().list;
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
    list.push_back(listener);
}

void removeUartListener(XtIUartListener* listener) {
    if (listener == nullptr) return;
    std::lock_guard<std::mutex> lock(uartListeners().guard);
    auto& list = uartListeners().list;
    auto it = std::find(list.begin(), list.end(), listener);
    if (it != list.end()) list.erase(it);
}

void uart0Receiver(const char* data, int length) { deliver(0, data, length); }
void uart1Receiver(const char* data, int length) { deliver(1, data, length); }

// --- driver space codes ----------------------------------------------------

int XtObrinAPI::driverSpaceForFamily(int family, int id) {
    switch (family) {
        case 1:
            switch (id) {
                case 0:
                case 6:
                case 11: return 1;
                case 7: return 2;
                case 8:
                case 14: return 3;
                case 10: return 4;
                default: return 0;
            }
        case 0:
            switch (id) {
                case 1:
                case 8:
                case 14: return 2;
                case 2: return 3;
                case 3: return 4;
                case 4: return 5;
                case 10: return 6;
                case 22: return 7;
                case 23: return 8;
                default: return 0;
            }
        case 3: return 0;
        case 4:
            if (id >= 24 && id <= 56) return 2;
            switch (id) {
                case 15: return 1;
                case 8:
                case 14: return 2;
                case 57: return 4;
                case 58: return 5;
                case 59: return 6;
                case 60: return 7;
                default: return 0;
            }
        default:
            switch (id) {
                case 5:
                case 9:
                case 13:
                case 21: return 1;
                case 1:
                case 2:
                case 8:
                case 14: return 2;
                case 10: return 3;
                default: return 0;
            }
    }
}

int XtObrinAPI::driverSpace(int spaceId) { return driverSpaceForFamily(currentFamily(), spaceId); }

// --- the binding -------------------------------------------------------------

XtObrinAPI::XtObrinAPI()
    : m_uartFeed([this](int uart, const char* data, int length) {
          // The feed is open only while the library is loaded with this export.
          return m_sendComm(uart ? "UART1" : "UART0", data, length);
      }) {}

XtObrinAPI::~XtObrinAPI() { unload(); }

void XtObrinAPI::clearEntries() {
    m_open = nullptr;
    m_close = nullptr;
    m_control = nullptr;
    m_writeMem = nullptr;
    m_readMem = nullptr;
    m_setEvent = nullptr;
    m_clearEvent = nullptr;
    m_getEvent = nullptr;
    m_closeComm = nullptr;
    m_openComm = nullptr;
    m_sendComm = nullptr;
    m_getClockCycles = nullptr;
    m_setClockCycles = nullptr;
    m_setRunLimit = nullptr;
    m_getRunEnd = nullptr;
}

void XtObrinAPI::setDriverName(const std::string& path) {
    if (path != m_path) unload();
    m_path = path;
}

bool XtObrinAPI::load() {
    unload();
    if (!m_library.open(m_path)) return false;
    // Every entry is looked for; the eight ob_ ones must all be there.
    bool required = m_library.bind(m_open, "ob_Open");
    required &= m_library.bind(m_close, "ob_Close");
    required &= m_library.bind(m_control, "ob_Control");
    required &= m_library.bind(m_writeMem, "ob_WriteMem");
    required &= m_library.bind(m_readMem, "ob_ReadMem");
    required &= m_library.bind(m_setEvent, "ob_SetEvent");
    required &= m_library.bind(m_clearEvent, "ob_ClearEvent");
    required &= m_library.bind(m_getEvent, "ob_GetEvent");
    m_library.bind(m_openComm, "tOpenComm");
    m_library.bind(m_closeComm, "tCloseComm");
    m_library.bind(m_sendComm, "tSendComm");
    m_library.bind(m_getClockCycles, "tGetClockCycles");
    m_library.bind(m_setClockCycles, "tSetClockCycles");
    m_library.bind(m_setRunLimit, "tSetRunLimit");
    m_library.bind(m_getRunEnd, "tGetRunEnd");
    if (!required) {
        unload();
        return false;
    }
    return true;
}

bool XtObrinAPI::unload() {
    if (handle() != nullptr) close();
    if (!m_library.isOpen()) return false;
    clearEntries();
    m_library.close();
    return true;
}

ObHandle* XtObrinAPI::handle() const {
    std::lock_guard<std::mutex> lock(m_handleGuard);
    return m_handle;
}

// The handle for one call into the driver, counted in until the call has
// returned.
class XtObrinAPI::HandleUse {
public:
    explicit HandleUse(XtObrinAPI& api) : m_api(api) {
        std::lock_guard<std::mutex> lock(api.m_handleGuard);
        m_handle = api.m_handle;
        if (m_handle != nullptr) ++api.m_callsInFlight;
    }
    ~HandleUse() {
        if (m_handle == nullptr) return;
        std::lock_guard<std::mutex> lock(m_api.m_handleGuard);
        if (--m_api.m_callsInFlight == 0) m_api.m_callsDone.notify_all();
    }
    HandleUse(const HandleUse&) = delete;
    HandleUse& operator=(const HandleUse&) = delete;
    ObHandle* get() const { return m_handle; }

private:
    XtObrinAPI& m_api;
    ObHandle* m_handle;
};

bool XtObrinAPI::open(const ObConfigBlock& block, ObStatusCallback callback) {
    if (!m_library.isOpen() && !load()) {
        postTargetMessage(XuString::format("Unable to load %s", m_path.c_str()), 3);
        m_lastError = 2;
        return false;
    }
    if (handle() != nullptr) close();
    int error = 0;
    ObHandle* h = m_open(&block, callback, &error);
    m_lastError = error;
    {
        std::lock_guard<std::mutex> lock(m_handleGuard);
        m_handle = h;
    }
    if (h == nullptr || error != 0) return false;
    if (m_openComm) {
        ObUartSinkFn send[2] = {nullptr, nullptr};
        m_openComm("UART0", uart0Receiver, &send[0]);
        m_openComm("UART1", uart1Receiver, &send[1]);
        m_uartSend[0] = send[0];
        m_uartSend[1] = send[1];
    }
    if (m_sendComm) m_uartFeed.start();
    return true;
}

bool XtObrinAPI::close() {
    ObHandle* h;
    {
        // From here on no new call finds the handle.
        std::lock_guard<std::mutex> lock(m_handleGuard);
        if (m_close == nullptr || m_handle == nullptr) return false;
        h = m_handle;
        m_handle = nullptr;
    }
    // The feeder's offers end before the channels close; what it held goes
    // with the session (the next one's reset empties the UARTs anyway).
    m_uartFeed.stop();
    if (m_closeComm) {
        m_closeComm("UART0");
        m_closeComm("UART1");
    }
    m_uartSend[0] = nullptr;
    m_uartSend[1] = nullptr;
    {
        // The calls that took the handle before return first: the driver's
        // close frees it.
        std::unique_lock<std::mutex> lock(m_handleGuard);
        m_callsDone.wait(lock, [this] { return m_callsInFlight == 0; });
    }
    const int rc = m_close(h);
    m_lastError = rc;
    return rc == 0;
}

bool XtObrinAPI::control(const ObControlBlock& block) {
    if (m_control == nullptr) return false;
    HandleUse h(*this);
    const int rc = m_control(h.get(), block);
    m_lastError = rc;
    return rc == 0;
}

bool XtObrinAPI::writeMem(int spaceId, uint32_t address, uint32_t count, const void* buffer) {
    if (m_writeMem == nullptr) return false;
    HandleUse h(*this);
    const int rc = m_writeMem(h.get(), driverSpace(spaceId), 0, address, count, 0, buffer);
    m_lastError = rc;
    return rc == 0;
}

bool XtObrinAPI::readMem(int spaceId, uint32_t address, uint32_t count, void* buffer) {
    if (m_readMem == nullptr) return false;
    void* destination = buffer;
    HandleUse h(*this);
    const int rc = m_readMem(h.get(), driverSpace(spaceId), 0, address, count, 0, &destination);
    m_lastError = rc;
    return rc == 0;
}

bool XtObrinAPI::setEvent(ObEventSpec& spec) {
    if (m_setEvent == nullptr) return false;
    HandleUse h(*this);
    const int rc = m_setEvent(h.get(), &spec);
    m_lastError = rc;
    return rc == 0;
}

bool XtObrinAPI::clearEvent(int eventId) {
    if (m_clearEvent == nullptr) return false;
    HandleUse h(*this);
    m_clearEvent(h.get(), eventId);
    return true;
}

bool XtObrinAPI::getEvent(ObEventRecord& record, unsigned timeoutMs, bool flag) {
    if (m_getEvent == nullptr) return false;
    HandleUse h(*this);
    if (h.get() == nullptr) {
        // The session is gone: the wait fails as the driver's would.
        m_lastError = 1;
        return false;
    }
    const int rc = m_getEvent(h.get(), &record, timeoutMs, flag ? 1 : 0);
    m_lastError = rc;
    return rc == 0;
}

// The cycle counter's exports answer nonzero for success.
template <class F, class... Args>
bool XtObrinAPI::clockCall(F entry, Args... args) {
    if (entry == nullptr) {
        m_lastError = 2;
        return false;
    }
    const bool ok = entry(args...) != 0;
    m_lastError = ok ? 0 : 1;
    return ok;
}

bool XtObrinAPI::getClockCycles(uint32_t* count) { return clockCall(m_getClockCycles, count); }

bool XtObrinAPI::setClockCycles(uint32_t count) { return clockCall(m_setClockCycles, count); }

bool XtObrinAPI::setRunLimit(uint32_t cycles, uint32_t haltStops) {
    return clockCall(m_setRunLimit, cycles, haltStops);
}

bool XtObrinAPI::getRunEnd(uint32_t* end) { return clockCall(m_getRunEnd, end); }

void XtObrinAPI::sendToUart(int uart, const char* data, int length) {
    if (uart < 0 || uart > 1 || length < 0) return;
    if (m_uartFeed.send(uart, data, static_cast<std::size_t>(length))) return;
    if (ObUartSinkFn send = m_uartSend[uart]) send(data, length);
}

}  // namespace velmora::target
