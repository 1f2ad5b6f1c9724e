// Collects what a program sends on UART0 through the target's UART
// listeners, and tells when it has enough: the simulator delivers the bytes
// on its own thread, so a test waits for the text it expects.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "obrinapi.h"

namespace targettest {

struct UartEcho : velmora::target::XtIUartListener {
    std::mutex guard;
    std::condition_variable grew;
    std::string text;
    void onUartData(int uart, const char* data, int length) override {
        if (uart != 0) return;
        std::lock_guard<std::mutex> lock(guard);
        text.append(data, static_cast<size_t>(length));
        grew.notify_all();
    }
    // The text once it holds `size` bytes, or what came within two minutes.
    std::string waitFor(size_t size) {
        std::unique_lock<std::mutex> lock(guard);
        grew.wait_for(lock, std::chrono::minutes(2), [&] { return text.size() >= size; });
        return text;
    }
};

}  // namespace targettest
