/*
 * Checks the ownership count and the exclusion of RecursiveMutex: its owner may lock again, each
 * lock needs an unlock of its own, and other threads get in only after the last one. The result of
 * unlock() says whether the caller held the lock, and the type also works with std::lock_guard.
 */
#include "mutex.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using velmora::platform::RecursiveMutex;

TEST(RecursiveMutex, CountsDepthForItsOwner) {
  RecursiveMutex m;
  EXPECT_EQ(m.depth(), 0u);
  EXPECT_FALSE(m.ownedByCurrentThread());
  m.lock();
  EXPECT_TRUE(m.tryLock());
  m.lock();
  EXPECT_EQ(m.depth(), 3u);
  EXPECT_EQ(m.owner(), std::this_thread::get_id());
  EXPECT_TRUE(m.unlock());
  EXPECT_TRUE(m.unlock());
  EXPECT_TRUE(m.ownedByCurrentThread());
  EXPECT_TRUE(m.unlock());
  EXPECT_EQ(m.depth(), 0u);
  EXPECT_EQ(m.owner(), std::thread::id{});
  // One unlock too many is refused, not undefined.
  EXPECT_FALSE(m.unlock());
}

TEST(RecursiveMutex, OtherThreadCannotUnlockOrTake) {
  RecursiveMutex m;
  m.lock();
  m.lock();
  // All start as true, so a false below can only come from the calls in the thread. They need
  // another thread because the owner's own tryLock would succeed and merely raise the depth.
  bool unlocked = true, took = true, tookLater = true;
  std::thread([&] {
    unlocked = m.unlock();
    took = m.tryLock();
    tookLater = m.tryLockFor(30);
  }).join();
  EXPECT_FALSE(unlocked);
  EXPECT_FALSE(took);
  EXPECT_FALSE(tookLater);
  EXPECT_EQ(m.depth(), 2u);
  EXPECT_TRUE(m.ownedByCurrentThread());
  m.unlock();
  m.unlock();
  // Once free, another thread takes it.
  std::thread([&] {
    took = m.tryLock();
    if (took) m.unlock();
  }).join();
  EXPECT_TRUE(took);
}

TEST(RecursiveMutex, WaiterGetsItWhenOwnerReleases) {
  RecursiveMutex m;
  m.lock();
  std::atomic<bool> got{false};
  std::thread t([&] {
    m.lock();
    got = true;
    m.unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Holds however late the thread starts, since got is set only with the lock held.
  EXPECT_FALSE(got);
  m.unlock();
  t.join();
  EXPECT_TRUE(got);
}

TEST(RecursiveMutex, ExcludesAcrossThreadsWithStandardLocks) {
  RecursiveMutex m;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 2000; ++k) {
        std::lock_guard<RecursiveMutex> outer(m);
        std::lock_guard<RecursiveMutex> inner(m);
        // Reading and writing are separate steps on a plain long. Two threads inside at once could
        // lose increments and end below 4 * 2000 = 8000.
        long v = counter;
        counter = v + 1;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
  EXPECT_EQ(m.depth(), 0u);
}
