// The sanitizer build's view of memory that is not the IDE's to free. The
// start-up loads the editor control, whose window libraries keep type
// registries and caches for the life of the process (as the desktop test
// runner's list says for the windowed tests). The control is unloaded when
// the process ends, before the leak check runs, which would leave those
// blocks without a library name to match; the window libraries are kept
// loaded to the end instead.
#include <gtest/gtest.h>

#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0\n"
           "leak:libgobject-2.0\n"
           "leak:libgio-2.0\n"
           "leak:libgtk-3\n"
           "leak:libgdk-3\n"
           "leak:libfontconfig\n"
           "leak:libpango\n"
           "leak:libwx_\n";
}

namespace {

class KeepWindowLibraries : public ::testing::Environment {
public:
    void TearDown() override {
        // Only those a test loaded: RTLD_NOLOAD opens nothing new.
        for (const char* name : {"libwx_gtk3u_stc-3.2.so.0", "libwx_gtk3u_core-3.2.so.0", "libwx_baseu-3.2.so.0"})
            ::dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
};

const auto* const keepWindowLibraries = ::testing::AddGlobalTestEnvironment(new KeepWindowLibraries);

}  // namespace
