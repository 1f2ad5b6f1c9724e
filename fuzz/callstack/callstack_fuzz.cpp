// Fuzz target: the call stack's walk over a stopped target whose registers
// and memory come from the input (the IDE reads both from whatever the
// target holds: a program that overwrote its stack, a target stopped in
// the middle of a call).
//
// The target is the fake driver of target communication's tests, standing
// for the simulator's driver in an installation of the target's own, with a
// project on VexaR26 and debug information made in the model by hand: a C
// module of four functions (main, sum with a parameter, leaf, and one
// without lines) and their lines.
//
// Input: a byte choosing where the program counter stands (bits 0-1: the
// function, bit 2: on its first address, bits 3-7: the offset in it), the
// frame pointer and the stack pointer (3 bytes each, least significant
// first), then records of target memory in the data space: a 3-byte
// address, a count and that many bytes (fewer when the input ends). Memory
// nothing wrote reads FFh.
//
// The walk must end within its bounds: at most kMostFrames frames, no frame
// pointer twice, each frame in a function that holds its address, and the
// window's text and the frame queries answer.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "breakpointmanager.h"
#include "composer.h"
#include "debugger.h"
#include "debuginfo.h"
#include "fuzz_support.h"
#include "headless.h"
#include "headlesslistener.h"
#include "project.h"
#include "stackmanager.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xprojectregistry.h"
#include "xttargetcomm.h"

namespace fs = std::filesystem;

namespace {

struct Function {
    const char* name;
    uint32_t start, end;
    std::vector<uint32_t> lines;  // one a 8 bytes from the start
};

const Function kFunctions[] = {
    {"_main", 0x100, 0x13F, {10, 11, 12, 13, 14}},
    {"_sum", 0x200, 0x23F, {2, 3, 4, 5, 6, 7}},
    {"_leaf", 0x300, 0x31F, {20, 21}},
    {"_bare", 0x400, 0x41F, {}},
};

struct Session {
    std::unique_ptr<HeadlessIde> ide;
    std::unique_ptr<HeadlessDebuggerListener> listener;
    velmora::target::XtTargetComm* link = nullptr;
    StackManager* stack = nullptr;
    void (*reset)() = nullptr;
    std::string dataPrefix, framePointer, stackPointer;
    uint32_t codeTag = 0;
};

Session* session = nullptr;

// A 3-byte number of the input, least significant byte first.
uint32_t number3(velmora::fuzz::InputReader& in) {
    const uint32_t v = in.number(3);
    return (v & 0xFF) << 16 | (v & 0xFF00) | v >> 16;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "callstack: %s\n", what);
    std::abort();
}

// The installation: the build's data linked, the fake driver in the
// simulator driver's place.
std::string makeInstallation(const std::string& scratch) {
    const fs::path build = fs::path(FAKE_DRIVER).parent_path().parent_path().parent_path().parent_path();
    const fs::path install = fs::path(scratch) / "install";
    fs::create_directories(install / "bin");
    fs::create_directories(install / "config");
    for (const char* sub : {"targets", "debugTools", "include", "lib", "src"})
        if (fs::exists(build / sub)) fs::create_directory_symlink(build / sub, install / sub);
    for (const auto& entry : fs::directory_iterator(build / "config"))
        fs::create_symlink(entry.path(), install / "config" / entry.path().filename());
    for (const char* name : {"obVexaSim.so", "obVexaSerial.so", "obVexaHollin.so", "obVexaUsb.so"})
        fs::create_symlink(FAKE_DRIVER, install / "bin" / name);
    return install.string();
}

// The program's debug information, its code addresses tagged as the
// program counter's space is.
void makeModel(uint32_t tag) {
    freeDebugInformation();
    DebugInfoModel& model = debugInfoModel();
    DebugInfoArena& arena = model.arena;
    DebugModule* module = arena.make<DebugModule>();
    module->name = arena.copyText("/src/walk.c");
    DebugRange* code = arena.make<DebugRange>();
    code->name = arena.copyText("CODE");
    code->start = tag | 0x100;
    code->size = 0x320;
    module->ranges = code;
    model.root = module;
    for (const Function& f : kFunctions) {
        DebugSymbol* s = arena.make<DebugSymbol>();
        s->name = arena.copyText(f.name);
        s->kind = kSymFunction;
        s->typeWord = 4 | 2 << 5;
        s->start = tag | f.start;
        s->end = tag | f.end;
        if (std::string(f.name) == "_sum") {
            DebugSymbol* n = arena.make<DebugSymbol>();
            n->name = arena.copyText("n");
            n->kind = kSymParameter;
            n->value = 6;
            n->typeWord = 4;
            s->locals = n;
        }
        (module->functionsTail ? module->functionsTail->next : module->functionsHead) = s;
        module->functionsTail = s;
        for (std::size_t i = 0; i < f.lines.size(); ++i) {
            DebugLine* l = arena.make<DebugLine>();
            l->address = tag | (f.start + static_cast<uint32_t>(8 * i));
            l->line = f.lines[i];
            (module->linesTail ? module->linesTail->next : module->linesHead) = l;
            module->linesTail = l;
        }
    }
    finishDebugInformation();
}

Session* start() {
    const std::string& scratch = velmora::fuzz::prepare();
    ::setenv("VELMORA_HOME", makeInstallation(scratch).c_str(), 1);
    auto* s = new Session;
    // The fake driver's controls: the same library the link loads.
    void* fake = ::dlopen(FAKE_DRIVER, RTLD_NOW);
    if (!fake) fail("the fake driver does not load");
    s->reset = reinterpret_cast<void (*)()>(::dlsym(fake, "obFake_Reset"));
    if (!s->reset) fail("the fake driver has no reset");
    registerDebuggerParts();
    s->ide = std::make_unique<HeadlessIde>();
    s->listener = std::make_unique<HeadlessDebuggerListener>();
    XProjectRegistry* projects = s->ide->config()->getProjectRegistry();
    ProjectParams params("Executable", "Assembly Only");
    fs::create_directories(fs::path(scratch) / "work");
    if (!projects->createProject((fs::path(scratch) / "work" / "walk").string(), "VexaR26", true, true, false, &params))
        fail("no project");
    s->link = velmora::target::XtTargetComm::of(getActiveTarget());
    if (!s->link) fail("no target link");
    s->link->connectPollMs = 5;
    if (s->link->connect(true) != 0) fail("the fake target does not connect");
    Debugger& d = Debugger::instance();
    d.sessionActive = true;
    // The registers and spaces of the walk, as the memory model names them.
    XCpuMemoryModel model;
    std::vector<std::string> regs;
    if (!currentCpu() || !currentCpu()->getMemoryModel(d.getMemoryModelIndex(), model)) fail("no memory model");
    if (!model.getFramePtrRegs(regs) || regs.empty()) fail("no frame pointer register");
    s->framePointer = regs.front();
    if (!model.getStackPtrRegs(regs) || regs.empty()) fail("no stack pointer register");
    s->stackPointer = regs.front();
    s->dataPrefix = model.getSpacePrefix();
    s->link->writeRegister("PC", 0x100);
    std::string pcText;
    uint32_t pc = 0;
    int space = -1;
    if (!d.readPC(pcText) || !d.parseAddressText(pcText, pc, space)) fail("no program counter");
    s->codeTag = spaceBitsOfSpace(space);
    makeModel(s->codeTag);
    s->stack = StackManager::acquire();
    velmora::fuzz::keepScratch();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A project made active becomes the current folder; the fuzzer's own
    // paths are relative to the one it started in.
    const fs::path folder = fs::current_path();
    session = start();
    fs::current_path(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    session->reset();  // no memory of the last input, no calls kept
    const uint8_t where = in.byte();
    const Function& f = kFunctions[where & 3];
    const uint32_t span = f.end - f.start + 1;
    const uint32_t pc = (where & 4) ? f.start : f.start + (where >> 3) % span;
    const uint32_t framePointer = number3(in);
    const uint32_t stackPointer = number3(in);
    auto& link = *session->link;
    link.writeRegister("PC", pc);
    link.writeRegister(session->framePointer, framePointer);
    link.writeRegister(session->stackPointer, stackPointer);
    while (in.left() > 0) {
        const uint32_t address = number3(in);
        const std::string_view bytes = in.take(in.byte());
        if (!bytes.empty())
            link.writeMemoryByName(session->dataPrefix, address, static_cast<uint32_t>(bytes.size()), bytes.data());
    }

    StackManager& stack = *session->stack;
    stack.clear();
    stack.refresh();
    const std::vector<StackObject> frames = stack.getFrames();
    if (frames.size() > StackManager::kMostFrames) fail("more frames than a walk makes");
    std::set<uint32_t> pointers;
    Debugger& d = Debugger::instance();
    for (const StackObject& frame : frames) {
        uint32_t address = 0;
        int space = -1;
        if (!d.parseAddressText(frame.framePointerText, address, space)) fail("a frame pointer that is no address");
        if (!pointers.insert(address).second) fail("a frame pointer seen twice");
        const Function* holder = nullptr;
        for (const Function& each : kFunctions)
            if ((frame.pc & 0x0FFFFFFFu) >= each.start && (frame.pc & 0x0FFFFFFFu) <= each.end) holder = &each;
        if (!holder || frame.functionName != std::string(holder->name + 1)) fail("a frame outside its function");
        if ((frame.functionStart & 0x0FFFFFFFu) != holder->start) fail("a frame with another function's start");
    }
    if (stack.getText(15).empty()) fail("no window text");
    stack.findCurrentFrame();
    for (int i = -1; i <= static_cast<int>(frames.size()); ++i) {
        stack.getFrameFile(i);
        stack.getFrameLine(i);
    }
    return 0;
}
