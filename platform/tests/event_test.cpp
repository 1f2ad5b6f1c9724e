/*
 * Exercises Event with real threads in both reset modes: a manual event wakes its waiters and
 * stays set until reset(), while an automatic one is used up by the single wait it satisfies. The
 * result of wait() tells a set event from a timeout in milliseconds, so wait(0) serves as a poll.
 */
#include "event.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using velmora::platform::Event;
using namespace std::chrono_literals;

TEST(Event, ManualResetReleasesEveryWaiterAndStaysSet) {
  Event e(Event::Reset::Manual);
  EXPECT_FALSE(e.wait(0));
  std::atomic<int> woke{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (e.wait(5000)) ++woke;
    });
  // Gives the threads time to block in wait() first. A late one still passes, because the event
  // stays set.
  std::this_thread::sleep_for(20ms);
  e.set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woke, 3);
  EXPECT_TRUE(e.isSet());
  EXPECT_TRUE(e.wait(0));
  e.reset();
  EXPECT_FALSE(e.wait(0));
}

TEST(Event, AutoResetReleasesOneWaiterPerSet) {
  Event e(Event::Reset::Automatic);
  std::atomic<int> woke{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i)
    waiters.emplace_back([&] {
      if (e.wait(300)) ++woke;
    });
  std::this_thread::sleep_for(20ms);
  e.set();
  for (auto& t : waiters) t.join();
  // The thread that missed the set has run out its 300 ms before the join returns, so this count
  // is final.
  EXPECT_EQ(woke, 1);
  EXPECT_FALSE(e.isSet());

  // A set with nobody waiting is kept for exactly one later wait.
  e.set();
  EXPECT_TRUE(e.isSet());
  EXPECT_TRUE(e.wait(0));
  EXPECT_FALSE(e.wait(0));
}

TEST(Event, InitialStateAndTimedWait) {
  Event on(Event::Reset::Manual, true);
  EXPECT_TRUE(on.wait(0));
  Event off(Event::Reset::Automatic);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(off.wait(50));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}
