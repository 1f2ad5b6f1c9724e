// Core when memory runs out: a part that cannot be made is reported as
// XuNullObjectException by the getter that wanted it, settings that could
// not be made with Core are made on their first request, and a trace
// registry that cannot be had leaves no Core behind.
//
// This executable replaces the global allocation functions so that a test
// can make every allocation of one size fail; it runs apart from the other
// tests for that reason.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "core_test_util.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xiproject.h"
#include "xsupportswitch.h"
#include "xtraceregistry.h"
#include "xuexception.h"

namespace {

// While non-zero, allocations of exactly this many bytes fail.
std::atomic<std::size_t> g_failingSize{0};

void* allocate(std::size_t size) {
    if (size != 0 && size == g_failingSize.load(std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

// Makes allocations of one size fail for the life of a scope.
struct Failing {
    explicit Failing(std::size_t size) { g_failingSize = size; }
    ~Failing() { g_failingSize = 0; }
};

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace fs = std::filesystem;

namespace {

class CoreNoMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = coretest::freshTestFolder("coreobj_nomem");
        ::setenv("VELMORA_CONFIG_HOME", (dir / "user").c_str(), 1);
        config = XCoreConfig::acquire();
    }
    void TearDown() override {
        XCoreConfig::release();
        fs::remove_all(dir);
    }

    static void expectNullObject(const XuNullObjectException& e, const std::string& name) {
        EXPECT_EQ(e.getObjectName(), name);
        EXPECT_EQ(e.getSource(), "Core");
        EXPECT_EQ(e.getMessage(), "Unable to instantiate object [" + name + "].");
        EXPECT_EQ(e.getCode(), -1);
        EXPECT_EQ(e.getSeverity(), 3);
    }

    fs::path dir;
    XCoreConfig* config = nullptr;
};

}  // namespace

TEST_F(CoreNoMemoryTest, SettingsMissedAtCreationAreMadeOnRequest) {
    ASSERT_NE(sizeof(AppOptions), sizeof(Core));
    ASSERT_NE(sizeof(AppOptions), sizeof(TraceRegistry));
    Core* core = nullptr;
    {
        Failing noSettings(sizeof(AppOptions));
        core = Core::acquire();  // Core itself is made without its settings
    }
    EXPECT_TRUE(TraceRegistry::exists());
    try {
        Failing noSettings(sizeof(AppOptions));
        core->getAppOptions();
        ADD_FAILURE() << "no exception";
    } catch (const XuNullObjectException& e) {
        expectNullObject(e, "AppOptions");
    }
    AppOptions* options = core->getAppOptions();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(core->getAppOptions(), options);
    Core::release();
    EXPECT_TRUE(fs::exists(dir / "user" / "AppOptions.ini"));  // the late settings were saved too
}

TEST_F(CoreNoMemoryTest, GettersReportThePartThatCannotBeMade) {
    Core* core = Core::acquire();
    const struct {
        const char* name;
        std::size_t size;
        void* (*get)(Core*);
    } cases[] = {
        {"SupportSwitchMgr", sizeof(SupportSwitchMgr), [](Core* c) -> void* { return c->getSupportSwitchMgr(); }},
        {"FlashDataExtension", sizeof(XIFlashDataExtension),
         [](Core* c) -> void* { return c->getFlashDataExtension(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Failing none(c.size);
            c.get(core);
            ADD_FAILURE() << "no exception";
        } catch (const XuNullObjectException& e) {
            expectNullObject(e, c.name);
        }
        void* made = c.get(core);
        EXPECT_NE(made, nullptr);
        EXPECT_EQ(c.get(core), made);
    }
    Core::release();
}

TEST_F(CoreNoMemoryTest, NoTraceRegistryNoCore) {
    ASSERT_NE(sizeof(TraceRegistry), sizeof(Core));
    try {
        Failing noTrace(sizeof(TraceRegistry));
        Core::acquire();
        ADD_FAILURE() << "no exception";
    } catch (const XuNullObjectException& e) {
        expectNullObject(e, "TraceRegistry");
    }
    EXPECT_FALSE(Core::exists());
    EXPECT_EQ(Core::referenceCount(), 0u);
    EXPECT_FALSE(TraceRegistry::exists());
    EXPECT_EQ(TraceRegistry::referenceCount(), 0u);

    // The next acquire tries again.
    Core::acquire();
    EXPECT_TRUE(Core::exists());
    EXPECT_EQ(TraceRegistry::referenceCount(), 1u);
    Core::release();
    EXPECT_FALSE(TraceRegistry::exists());
}
