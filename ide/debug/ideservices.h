// IdeServices: the IDE's services, brought up and taken down in one order.
//
// Up, in the constructor: the state the run holds from its start (the state
// registry with it), the core configuration with its registries and output
// broker, and the project model on it (held here, or already up and held by
// its maker), the call stack when the run holds it from its start; the
// debugger object comes on its first use.
//
// Down, in shutDown() (and the destructor), each step only when it applies:
//   1. the debug session ends (the target halted and disconnected), then
//      the caller's work after it (a project saved, posted messages run);
//   2. the targets and debug tools are saved, so what a script changed in
//      them is kept;
//   3. the debugger object goes (a session still open ends there, silently);
//   4. the active target's link is disconnected;
//   5. the debug information is emptied: nothing loaded, no executable, the
//      model's memory given back;
//   6. the call stack is released;
//   7. the core configuration goes (the project model first);
//   8. the state held for the run is left and the state registry released.
// The IDE, cmdrun, projtool's debug actions and the benchmarks make one of
// these instead of writing the order out.
#pragma once
#include <functional>
#include <memory>
#include <string>

class HeadlessIde;
class StackManager;
class XCoreConfig;
class XStateGuard;
class XStateRegistry;

class IdeServices {
public:
    // Where the core configuration comes from.
    enum class Core {
        // Brought up and held by another services object (the desktop's,
        // the command session's); only the debugger's services go down
        // here, before that object takes the rest down.
        Attached,
        // Acquired here: the caller has set the installation folders before
        // and sets the registries up after.
        Configuration,
        // With the project model (a HeadlessIde).
        ProjectModel,
    };

    struct Options {
        Core core = Core::Attached;
        // A state held from the start to the end (a command script's
        // "commands running", so unforced questions keep their preset
        // answers): entered before the core configuration comes up, left
        // after it has gone. Empty: none.
        std::string heldState;
        // With Core::ProjectModel: a project that becomes active gets its
        // target, debug tool and dependencies.
        bool followActiveProject = true;
        // The call stack is held from the start, as the IDE holds it.
        bool holdCallStack = false;
        // Step 1: the session is ended on its own before the debugger goes
        // (its broadcasts heard), rather than by the debugger's end.
        bool endSessionFirst = false;
        // Step 2.
        bool saveTargetsAndTools = false;
        // Step 4.
        bool disconnectTarget = false;
        // Step 5.
        bool emptyDebugInformation = false;
    };

    explicit IdeServices(const Options& options);
    ~IdeServices();
    IdeServices(const IdeServices&) = delete;
    IdeServices& operator=(const IdeServices&) = delete;

    // The core configuration, null when attached.
    XCoreConfig* config() const { return m_config; }
    // The project model, null without Core::ProjectModel.
    HeadlessIde* ide() const { return m_ide.get(); }
    // The call stack held, null without holdCallStack or once released.
    StackManager* callStack() const { return m_stack; }

    // Takes the services down in their order; afterSessionEnd runs after
    // step 1 (also when no session was open). The debugger's steps may run
    // again (what came up since goes again); the call stack and the core
    // configuration and the held state go once. The destructor runs the order only when it
    // never ran.
    void shutDown(const std::function<void()>& afterSessionEnd = {});

private:
    Options m_options;
    XStateRegistry* m_states = nullptr;
    std::unique_ptr<XStateGuard> m_held;
    std::unique_ptr<HeadlessIde> m_ide;
    XCoreConfig* m_config = nullptr;
    bool m_holdsCore = false;
    StackManager* m_stack = nullptr;
    bool m_shutDown = false;
};
