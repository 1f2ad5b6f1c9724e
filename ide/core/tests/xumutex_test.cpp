// Mutex, scoped lock, singleton and exception family.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "xuexception.h"
#include "xumutex.h"

// Checks the recursive mutex, its scoped lock, the reference-counted singleton and the exception
// classes. The mutex tests use extra threads, because the owning thread can lock again and so
// cannot see for itself whether others are kept out. The singleton tests pair acquire and release
// exactly, since the count is shared by the whole program and a reference left over would upset
// the next test. The exception tests compare codes, severities and texts, then equality and
// assignment.
TEST(XuMutex, IsRecursiveAndRefusesUnlockByNonOwner) {
    XuMutex m;
    EXPECT_FALSE(m.unlock());  // nobody owns it
    EXPECT_EQ(m.lock(), 0);
    EXPECT_EQ(m.lock(), 0);
    bool otherUnlocked = true;
    // The flag starts as true so that the check fails unless the other thread really was refused.
    // The join comes first, so its write is visible here.
    std::thread([&] { otherUnlocked = m.unlock(); }).join();
    EXPECT_FALSE(otherUnlocked);
    // Two locks need two unlocks: after the first one the caller still owns the mutex.
    EXPECT_TRUE(m.unlock());
    EXPECT_TRUE(m.ownedByCaller());
    EXPECT_TRUE(m.unlock());
    EXPECT_FALSE(m.ownedByCaller());
    EXPECT_FALSE(m.unlock());
}

TEST(XuMutex, ExcludesOtherThreads) {
    XuMutex m;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                XuMutexLock lock(&m);
                XuMutexLock again(&m);  // recursion inside the lock
                // The counter is a plain long, and the yield between reading and writing invites
                // other threads in. Without exclusion updates would be lost and the sum would fall
                // short of 4 * 2000 = 8000.
                long v = counter;
                std::this_thread::yield();
                counter = v + 1;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 8000);
    EXPECT_FALSE(m.ownedByCaller());
}

TEST(XuMutexLock, NullMutexAndRelease) {
    // A lock on no mutex reports -1 and its unlock does nothing, so callers may pass null.
    XuMutexLock none(nullptr);
    EXPECT_EQ(none.waitResult(), -1);
    none.unlock();

    XuMutex m;
    {
        XuMutexLock outer(&m);
        {
            // The level goes to 2 here and back to 1 with the explicit unlock. It must still be 1
            // when the block ends.
            XuMutexLock inner(&m);
            inner.unlock();
        }  // destructor after explicit unlock must not drop the outer level
        EXPECT_TRUE(m.ownedByCaller());
    }
    EXPECT_FALSE(m.ownedByCaller());
    try {
        // The exception leaves the block, and unwinding must release the lock.
        XuMutexLock lock(&m);
        throw 1;
    } catch (int) {
    }
    bool free = false;
    // Asked from another thread, because this one could lock again even if it still held the
    // mutex.
    std::thread([&] {
        free = m.lock() == 0;
        m.unlock();
    }).join();
    EXPECT_TRUE(free);
}

namespace {
// Counts its constructions and destructions. The pause in the constructor keeps it running long
// enough for a second thread to call acquire() meanwhile. The counters are static and outlive the
// object, so the tests reset those they check.
struct Counted : XuSingleton<Counted> {
    static inline std::atomic<int> constructed{0};
    static inline std::atomic<int> destroyed{0};
    Counted() {
        ++constructed;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    virtual ~Counted() { ++destroyed; }
};

// Throws from its constructor while the switch is on, so one type can show both the failure and
// the recovery.
struct Failing : XuSingleton<Failing> {
    static inline bool fail = true;
    Failing() {
        if (fail) throw XuNullObjectException("Failing", "test");
    }
    virtual ~Failing() = default;
};
}  // namespace

TEST(XuSingleton, CountsReferencesAndRebuildsAfterLastRelease) {
    Counted::constructed = 0;
    Counted::destroyed = 0;
    Counted* a = Counted::acquire();
    Counted* b = Counted::acquire();
    EXPECT_EQ(a, b);
    EXPECT_EQ(Counted::referenceCount(), 2u);
    Counted::release();
    EXPECT_TRUE(Counted::exists());
    // The first release leaves one reference, so the object must still live; the second destroys
    // it.
    EXPECT_EQ(Counted::destroyed, 0);
    Counted::release();
    EXPECT_FALSE(Counted::exists());
    EXPECT_EQ(Counted::destroyed, 1);
    Counted::acquire();
    // Acquiring after the last release builds a new object, hence the second construction.
    EXPECT_EQ(Counted::constructed, 2);
    Counted::release();

    // A release at count 0 destroys nothing; the next acquire counts 1.
    Counted::release();
    EXPECT_EQ(Counted::destroyed, 2);
    Counted::acquire();
    EXPECT_EQ(Counted::referenceCount(), 1u);
    Counted::release();
}

TEST(XuSingleton, TwoThreadsConstructOnce) {
    Counted::constructed = 0;
    Counted* seen[2] = {nullptr, nullptr};
    // Each thread writes its own array element, and both are read after the joins. Whichever
    // thread comes first, the other must get the same object.
    std::thread t1([&] { seen[0] = Counted::acquire(); });
    std::thread t2([&] { seen[1] = Counted::acquire(); });
    t1.join();
    t2.join();
    EXPECT_EQ(Counted::constructed, 1);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(Counted::referenceCount(), 2u);
    Counted::release();
    Counted::release();
}

TEST(XuSingleton, FailedConstructionLeavesItEmpty) {
    Failing::fail = true;
    // The exception reaches the caller, and no reference is counted for an object that was never
    // finished. The next acquire can then try again and count 1.
    EXPECT_THROW(Failing::acquire(), XuNullObjectException);
    EXPECT_FALSE(Failing::exists());
    EXPECT_EQ(Failing::referenceCount(), 0u);
    Failing::fail = false;
    EXPECT_NE(Failing::acquire(), nullptr);
    EXPECT_EQ(Failing::referenceCount(), 1u);
    Failing::release();
}

TEST(XuException, KindsCarryTheirCodesAndTexts) {
    XuNullObjectException e("XOutputBroker", "XCoreConfig");
    EXPECT_EQ(e.getCode(), -1);
    EXPECT_EQ(e.getSeverity(), 3);
    EXPECT_EQ(e.getSource(), "XCoreConfig");
    EXPECT_EQ(e.getMessage(), "Unable to instantiate object [XOutputBroker].");
    EXPECT_EQ(e.getObjectName(), "XOutputBroker");
    // An empty name still gives the full sentence with empty brackets.
    EXPECT_EQ(XuNullObjectException("", "x").getMessage(), "Unable to instantiate object [].");

    XInitException init("CoreConfig::getPromptRouter");
    EXPECT_EQ(init.getCode(), -101);
    EXPECT_EQ(init.getSeverity(), 2);
    EXPECT_EQ(init.getMessage(), "Initialization error detected : CoreConfig::getPromptRouter");

    // It shares the code -101 with the initialization error, so the code alone does not tell the
    // two apart.
    InvalidFileException bad;
    EXPECT_EQ(bad.getCode(), -101);
    EXPECT_EQ(bad.getMessage(), "Invalid file object");
    EXPECT_TRUE(bad.getSource().empty());

    try {
        // Caught as a reference to the base class, the exception keeps the code of its own kind.
        throw XInitException("op");
    } catch (const XuException& caught) {
        EXPECT_EQ(caught.getCode(), -101);
    }
}

TEST(XuException, EqualityIgnoresSourceAndAssignmentCopiesAll) {
    XuException a(0, 2, "here", "text");
    XuException b(0, 2, "there", "text");
    // The two differ just in their source. Code, severity and message count, as the next two
    // checks show for the first two.
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == XuException(0, 3, "here", "text"));
    EXPECT_FALSE(a == XuException(1, 2, "here", "text"));
    b = XuException(5, 3, "src", "msg");
    EXPECT_EQ(b.getCode(), 5);
    EXPECT_EQ(b.getSeverity(), 3);
    EXPECT_EQ(b.getSource(), "src");
    EXPECT_EQ(b.getMessage(), "msg");

    // Code, severity and source agree here, so the difference comes from the object name and the
    // message built from it.
    XuNullObjectException n1("A", "s1"), n2("B", "s1");
    EXPECT_FALSE(n1 == n2);  // messages and names differ
    n2 = n1;
    EXPECT_TRUE(n1 == n2);
    EXPECT_EQ(n2.getObjectName(), "A");
}
