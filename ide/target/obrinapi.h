// The binding of one debug-driver library, and what lives beside it: the
// process-wide list of listeners of the simulated UARTs and the translation
// of the IDE's memory-space ids into a driver's space codes.
//
// Every call that target communication makes into a debug driver passes
// through an XtObrinAPI: it loads the library by full path, resolves the
// exports by name, holds the session handle ob_Open returned and the result
// code of the last driver call. It has no lock of its own; the link that
// owns it serialises most calls (see xttargetcomm.h). Two calls run beside
// the others: getEvent on the link's event thread, and the cancel control
// from a second thread while a long call is inside the driver. The handle is
// therefore read and changed under a small lock of its own, every call that
// took it is counted until it returns, and close hands the handle to the
// driver's close only once no call holds it any more (a getEvent returns
// within its time-out): the driver frees the handle there.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "dynlib.h"
#include "obrecords.h"
#include "uartfeed.h"

namespace velmora::target {

// Receives what a simulated UART sends to the host.
class XtIUartListener {
public:
    virtual ~XtIUartListener() = default;
    virtual void onUartData(int uart, const char* data, int length) = 0;
};

// The process-wide listener list. Adding a listener already listed moves it
// to the end; null is ignored.
void addUartListener(XtIUartListener* listener);
void removeUartListener(XtIUartListener* listener);
// Receive callbacks handed to tOpenComm: deliver to every listener in list
// order, on whatever thread the driver calls them.
void uart0Receiver(const char* data, int length);
void uart1Receiver(const char* data, int length);

class XtObrinAPI {
public:
    XtObrinAPI();
    virtual ~XtObrinAPI();
    XtObrinAPI(const XtObrinAPI&) = delete;
    XtObrinAPI& operator=(const XtObrinAPI&) = delete;

    // A different path (byte for byte) unloads the library first.
    void setDriverName(const std::string& path);
    const std::string& driverName() const { return m_path; }
    bool load();
    bool unload();
    bool isLoaded() const { return m_library.isOpen(); }

    bool open(const ObConfigBlock& block, ObStatusCallback callback);
    bool close();
    bool control(const ObControlBlock& block);
    bool writeMem(int spaceId, uint32_t address, uint32_t count, const void* buffer);
    bool readMem(int spaceId, uint32_t address, uint32_t count, void* buffer);
    bool setEvent(ObEventSpec& spec);
    bool clearEvent(int eventId);
    bool getEvent(ObEventRecord& record, unsigned timeoutMs, bool flag);
    bool getClockCycles(uint32_t* count);
    bool setClockCycles(uint32_t count);
    // The simulator driver's run limits (tSetRunLimit, tGetRunEnd in
    // obrecords.h): false when the driver has none.
    bool setRunLimit(uint32_t cycles, uint32_t haltStops);
    bool getRunEnd(uint32_t* end);
    // Typed input for a simulated UART. With a driver that offers input
    // (tSendComm) nothing is lost: what the UART's queue has no room for is
    // held and offered again as the program reads, until the session
    // closes. An older driver's send function drops what does not fit.
    void sendToUart(int uart, const char* data, int length);
    // Bytes sent to a UART and not yet taken (always 0 on an older driver).
    std::size_t heldUartInput(int uart) const { return m_uartFeed.held(uart); }

    // The driver space code of an IDE memory-space id for the current CPU
    // family.
    static int driverSpace(int spaceId);
    static int driverSpaceForFamily(int family, int spaceId);

    // The session handle record, null while no session is open.
    ObHandle* handle() const;
    int lastError() const { return m_lastError; }
    void setLastError(int code) { m_lastError = code; }

    bool hasOpenComm() const { return m_openComm != nullptr; }
    bool hasSendComm() const { return m_sendComm != nullptr; }
    bool hasClockCycles() const { return m_getClockCycles != nullptr; }

private:
    void clearEntries();
    template <class F, class... Args>
    bool clockCall(F entry, Args... args);

    ObOpenFn m_open = nullptr;
    ObCloseFn m_close = nullptr;
    ObControlFn m_control = nullptr;
    ObWriteMemFn m_writeMem = nullptr;
    ObReadMemFn m_readMem = nullptr;
    ObSetEventFn m_setEvent = nullptr;
    ObClearEventFn m_clearEvent = nullptr;
    ObGetEventFn m_getEvent = nullptr;
    // The simulator driver's UART channels and cycle counter.
    ObCloseCommFn m_closeComm = nullptr;
    ObOpenCommFn m_openComm = nullptr;
    ObSendCommFn m_sendComm = nullptr;
    ObGetClockCyclesFn m_getClockCycles = nullptr;
    ObSetClockCyclesFn m_setClockCycles = nullptr;
    ObSetRunLimitFn m_setRunLimit = nullptr;
    ObGetRunEndFn m_getRunEnd = nullptr;
    // Filled by tOpenComm on the opening thread, read by any thread.
    std::atomic<ObUartSinkFn> m_uartSend[2] = {nullptr, nullptr};
    // Open while a session of a driver with tSendComm is.
    XtUartFeed m_uartFeed;

    // A call's hold on the handle (null when no session is open).
    class HandleUse;

    // Guards the handle and the count of calls in flight with it.
    mutable std::mutex m_handleGuard;
    std::condition_variable m_callsDone;
    int m_callsInFlight = 0;
    ObHandle* m_handle = nullptr;
    velmora::platform::DynamicLibrary m_library;
    std::string m_path;
    std::atomic<int> m_lastError{0};
};

}  // namespace velmora::target
