// Sessions opened and closed while other threads of the host use them: one
// thread reads memory, one waits for events, one steps, all on the session's
// handle, and the close comes while their calls are in flight. Every call
// must either complete or answer 1 (the handle closed), the close must not
// wait for ever, and the sanitizers must find nothing. What the tests of
// every driver run.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "driver_binding.h"
#include "obrecords.h"

namespace velmora::driver::test {

struct StressFigures {
  int sessions = 0;
  long calls = 0;         // calls made while sessions were open or closing
  long refusedAfter = 0;  // calls after a close, each answered 1
};

// open: a new connected session, or null (a failure already reported).
// Each round lets every thread make at least `callsBeforeClose` calls,
// then closes while they go on.
inline StressFigures stressSessions(DriverBinding& d, const std::function<ObHandle*()>& open, int rounds,
                                    uint32_t address, int callsBeforeClose = 2) {
  StressFigures figures;
  for (int round = 0; round < rounds; ++round) {
    ObHandle* h = open();
    if (!h) {
      ADD_FAILURE() << "round " << round << ": the session did not open";
      return figures;
    }
    ++figures.sessions;
    std::atomic<bool> closed{false}, done{false};
    std::atomic<int> made[3] = {0, 0, 0};
    std::atomic<long> calls{0}, refused{0}, wrongAfterClose{0};
    auto worker = [&](int kind) {
      uint8_t buffer[16];
      while (!done) {
        const bool wasClosed = closed;
        int rc = 0;
        if (kind == 0) {
          void* target = buffer;
          rc = d.readMem(h, 0, 0, address, sizeof buffer, 0, &target);
        } else if (kind == 1) {
          ObEventRecord event{};
          rc = d.getEvent(h, &event, 100, 1);
        } else {
          ObEventSpec step{};
          step.kind = OB_KIND_STEP;
          rc = d.setEvent(h, &step);
        }
        ++made[kind];
        ++calls;
        if (wasClosed) {
          ++refused;
          if (rc != OB_FAILED) ++wrongAfterClose;
        }
      }
    };
    std::vector<std::thread> threads;
    for (int kind = 0; kind < 3; ++kind) threads.emplace_back(worker, kind);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((made[0] < callsBeforeClose || made[1] < 1 || made[2] < callsBeforeClose) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    EXPECT_EQ(d.close(h), 0) << "round " << round;
    closed = true;
    // A few calls on the closed handle from each thread, then the end.
    const int after[3] = {made[0] + 2, made[1] + 1, made[2] + 2};
    while ((made[0] < after[0] || made[1] < after[1] || made[2] < after[2]) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    done = true;
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrongAfterClose, 0) << "round " << round << ": a call on the closed handle did not answer 1";
    figures.calls += calls;
    figures.refusedAfter += refused;
    if (::testing::Test::HasFailure()) return figures;
  }
  return figures;
}

}  // namespace velmora::driver::test
