// Fuzz target: the project file's "breakpoints" element as the project
// reader hands it to the breakpoint manager, and the breakpoint lines of
// older projects.
//
// Input: a byte choosing the form (bit 0: the lines of an older project,
// one a line; else the element), then the text. An element that reads is
// written and read again by the same manager: the second writing must be
// the first (a report and an abort otherwise). There is no debug session,
// so nothing reaches a target.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "breakpointmanager.h"
#include "fuzz_support.h"
#include "headless.h"

namespace {

BreakpointManager* manager = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    registerDebuggerParts();
    static HeadlessIde* ide = new HeadlessIde();  // lives as long as the process
    (void)ide;
    manager = BreakpointManager::acquire();  // the reference lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader input(data, size);
    const bool legacy = (input.byte() & 1) != 0;
    const std::string text(input.rest());
    manager->removeAll();
    if (legacy) {
        std::size_t from = 0;
        while (from <= text.size()) {
            const std::size_t end = text.find('\n', from);
            const std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
            if (!manager->addLegacyBreakpoint(line)) break;
            if (end == std::string::npos) break;
            from = end + 1;
        }
    } else if (!manager->readXml(text)) {
        return 0;
    }
    std::string once;
    if (!manager->writeXml(once)) return 0;
    const std::size_t count = manager->getAll().size();
    if (!manager->readXml(once) || manager->getAll().size() != count) {
        std::fprintf(stderr, "breakpoints: a written list does not read whole:\n%s\n", once.c_str());
        std::abort();
    }
    std::string twice;
    manager->writeXml(twice);
    if (twice != once) {
        std::fprintf(stderr, "breakpoints: a list read back writes otherwise:\n%s\n---\n%s\n", once.c_str(),
                     twice.c_str());
        std::abort();
    }
    showBreakpointList();
    return 0;
}
