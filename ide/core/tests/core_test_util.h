// Helpers shared by the core tests: folders for the files a test writes, and
// a listener that keeps the output of a piped child process.
#pragma once
#include <mutex>
#include <string>

#include "test_util.h"
#include "xpipedoutput.h"

namespace coretest {

// The file helpers of every layer's tests.
using velmora::platform::test::FileDir;
using velmora::platform::test::freshTestFolder;
using velmora::platform::test::perTestFolder;
using velmora::platform::test::readFile;
using velmora::platform::test::writeFile;

// Keeps all a piped child has written; safe to read while output arrives.
struct OutputCollector : IPipedOutputListener {
    void onOutput(const std::string& text) override {
        std::lock_guard<std::mutex> g(guard);
        all += text;
    }
    std::string get() {
        std::lock_guard<std::mutex> g(guard);
        return all;
    }
    std::mutex guard;
    std::string all;
};

}  // namespace coretest
