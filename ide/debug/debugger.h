// Debugger: the IDE's debugger facade.
//
// One object per process, made on the first call of Debugger::instance()
// and destroyed by its owner (the IDE at exit, each test fixture) through
// Debugger::destroyInstance() before the core configuration goes. Other
// parts reach its operations by name; the free functions beside it are the
// accessors every debugger operation starts with.
//
// The object is the disassembler binding's source of target bytes and
// registers (XtIDisassemblerSource) and the trace library's way to the
// debugger (ITraceDebugger); it installs itself as both while it lives.
//
// Each concern is a class of its own that the object owns, in a header of
// its own: typed target access (DebuggerTargetAccess: address and value
// texts, registers, clock, trace buffer, address arithmetic, disassembly),
// the breakpoints in the target (DebuggerBreakpoints), run control with the
// steps and the stop location (DebuggerRunControl), the session
// (DebuggerSession) and the loading of the executable with the checks
// before a run (DebuggerLoading). The members here hand each operation to
// its part, so callers name the debugger alone; the session flags, the run
// state and the session and state mutexes are the debugger's, shared by the
// parts. The emulator, the debug tool, expressions and the basic type sizes
// are the object's own (emulator.cpp, toolinfo.cpp, expressiontext.cpp,
// debugger.cpp), the memory files are memoryfiles.cpp's.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "basictypes.h"
#include "disassembler.h"
#include "targetaddress.h"
#include "tracedebugger.h"

class XtTarget;
class XDebugTool;
class XCpu;
class DebuggerTargetAccess;
class DebuggerBreakpoints;
class DebuggerRunControl;
class DebuggerSession;
class DebuggerLoading;

// The current target and debug tool of their registries, or null; each
// holds a reference on the core configuration for the look-up only.
XtTarget* getActiveTarget();
XDebugTool* getActiveDebugTool();
// True when a target is given and its link is connected (state not 0).
bool isTargetConnected(XtTarget* target);

// Whether emulator events and trace are offered (the project model's
// answer, which the emulator support refines).
bool isIceSupported(bool checkTool);
// The families whose debug windows the IDE opens (0 to 3).
bool isFamilyWithDebugWindows();
// The last-write time of a file; false for an empty path or a file that
// does not exist.
bool getFileWriteTime(const std::string& path, int64_t& time);

class Debugger : public velmora::target::XtIDisassemblerSource, public ITraceDebugger {
public:
    // The one object, made on first use.
    static Debugger& instance();
    // Destroys the object when it exists; the next instance() makes a new one.
    static void destroyInstance();
    static bool exists();

    ~Debugger() override;
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    // The parts each concern lives in; the members below hand their
    // operations to them.
    DebuggerTargetAccess& targetAccess() { return *m_targetAccess; }
    DebuggerBreakpoints& breakpoints() { return *m_breakpoints; }
    DebuggerRunControl& runControl() { return *m_runControl; }
    DebuggerSession& session() { return *m_session; }
    DebuggerLoading& loading() { return *m_loading; }

    // --- target access (DebuggerTargetAccess) ---
    // --- address texts ---
    bool parseAddressText(const std::string& text, uint32_t& address, int& spaceId) const;
    bool formatAddressText(std::string& text, uint32_t address, int spaceId) const;
    bool parseAddress(const std::string& text, uint32_t& address, int& spaceId) const;
    bool parseAddress(const std::string& text, uint32_t& address, int* spaceId) override;
    // --- typed addresses ---
    bool makeTargetAddress(uint32_t value, int spaceId, velmora::target::TargetAddress& at) const;
    bool targetAddressOf(std::uint32_t debugAddress, velmora::target::TargetAddress& at) const;
    bool parseTargetAddress(const std::string& text, velmora::target::TargetAddress& at) const;
    std::uint32_t debugAddressOf(const velmora::target::TargetAddress& at) const;
    bool offsetAddress(const std::string& baseText, uint32_t offset, velmora::target::TargetAddress& at);
    // --- typed values ---
    int getTypeSizeBits(int kind) const;
    bool parseValues(const std::string& valueText, std::vector<uint8_t>& bytes, unsigned count, int kind,
                     unsigned* converted = nullptr) const;
    bool formatValues(std::string& valueText, const uint8_t* bytes, unsigned count, int kind) const;
    bool readMemory(const std::string& addressText, std::string& valueText, unsigned count, int kind);
    bool writeMemory(const std::string& addressText, const std::string& valueText, unsigned count, int kind);
    bool readInteger(const velmora::target::TargetAddress& at, int kind, uint32_t& value);
    // --- typed target access ---
    bool readChars(const std::string& addressText, std::string& valueText, unsigned count);
    bool readShorts(const std::string& addressText, std::string& valueText, unsigned count);
    bool readInts(const std::string& addressText, std::string& valueText, unsigned count);
    bool readLongs(const std::string& addressText, std::string& valueText, unsigned count);
    bool readFloats(const std::string& addressText, std::string& valueText, unsigned count);
    bool readDoubles(const std::string& addressText, std::string& valueText, unsigned count);
    bool readConstPointer(const std::string& addressText, std::string& valueText);
    bool readNearPointer(const std::string& addressText, std::string& valueText);
    bool readFarPointer(const std::string& addressText, std::string& valueText);
    bool readPointer(const std::string& addressText, std::string& valueText);
    bool readIoPointer(const std::string& addressText, std::string& valueText);
    bool writeChars(const std::string& addressText, const std::string& valueText, unsigned count);
    bool writeShorts(const std::string& addressText, const std::string& valueText, unsigned count);
    bool writeInts(const std::string& addressText, const std::string& valueText, unsigned count);
    bool writeLongs(const std::string& addressText, const std::string& valueText, unsigned count);
    bool writeFloats(const std::string& addressText, const std::string& valueText, unsigned count);
    bool writeDouble(const std::string& addressText, const std::string& valueText);
    bool writeConstPointer(const std::string& addressText, const std::string& valueText);
    bool writeNearPointer(const std::string& addressText, const std::string& valueText);
    bool writeFarPointer(const std::string& addressText, const std::string& valueText);
    bool readChars(const std::string& addressText, std::string& text, int count) override;
    // --- registers and locations ---
    bool readPC(std::string& text);
    bool readFramePointer(std::string& text);
    int getMemoryModelIndex();
    bool readRegisterText(const std::string& name, std::string& text) override;
    bool writeRegisterText(const std::string& name, const std::string& valueText);
    bool readRegisterGroupText(std::string& text, unsigned groupIndex);
    bool formatRegisterGroup(const std::string& groupName, std::string& text);
    void getLineAddressRange(uint32_t& low, uint32_t& high, bool instructionOnly);
    bool readChipRevision(uint16_t& revision);
    // --- clock ---
    bool getClockCycles(uint32_t& count);
    bool setClockCycles(const std::string& text);
    bool getDebugClockText(std::string& text);
    // --- trace buffer (ITraceDebugger) ---
    void getTraceInfo(bool* traceFlag, std::uint32_t* frameCount) override;
    void getTraceFrameCount(std::uint16_t& count) override;
    void readTraceFrames(std::uint8_t* buffer, std::uint16_t& received, int frameSize, std::uint16_t count,
                         std::uint16_t start, std::uint16_t& status) override;
    void resetTraceBuffer() override;

    // --- breakpoints at addresses (DebuggerBreakpoints) ---
    bool setBreakpointAt(const velmora::target::TargetAddress& at, uint16_t passCount, uint16_t temporary,
                         uint16_t& handle);
    bool setBreakpointAtEx(const velmora::target::TargetAddress& at, uint16_t passCount, int conditionKind,
                           const void* data);
    bool clearBreakpointAt(const velmora::target::TargetAddress& at);
    bool setBreakpointAt(const std::string& addressText, uint16_t passCount, uint16_t temporary, uint16_t& handle);
    bool setBreakpointAtEx(const std::string& addressText, uint16_t passCount, int conditionKind, const void* data);
    bool clearBreakpointAt(const std::string& addressText);
    void clearAllBreakpoints();

    // --- address texts and disassembly (DebuggerTargetAccess) ---
    bool addAddressTexts(std::string& text, const std::string& baseText, const std::string& offsetText);
    bool formatAddress(std::uint32_t encodedAddress, std::string& text) override;
    bool disassembleAt(const std::string& addressText, std::string& text, int instructionCount, uint32_t& first,
                       uint32_t& second);
    bool disassembleAt(const std::string& addressText, std::string& text, int instructionCount) override;

    // --- the stop location (DebuggerRunControl) ---
    uint32_t stopAddress() const;
    std::string stopPcText() const;
    std::string stopFramePointerText() const;

    // --- before a run (DebuggerLoading) ---
    bool prepareRun();
    // (DebuggerBreakpoints)
    void refreshBreakpoints();

    // --- emulator ---
    // After a connect or reset: the trace buffer cleared, the event switches
    // and the trigger events sent, when the tool has the emulator's trace.
    void configureEmulator();
    // The event list's switches through the link (ITraceDebugger).
    void applyIceEventControl() override;
    // The trigger events of the list through the link (ITraceDebugger).
    void downloadIceEvents() override;

    // --- session ---
    // Modes of startSession: connect and prepare the target only, or also
    // download the executable.
    enum SessionMode : int { kConnectOnly = 0, kDownload = 3 };
    // The operations (DebuggerSession):
    bool startSession(int mode);
    void endSession();
    bool validateSessionSetup();
    bool initUserInterface();
    void notifySessionEnded();
    void tearDownSession();
    void resetState();
    std::vector<std::string> helperFunctions() const;
    std::string toolHardwareVersion() const;
    std::string toolFirmwareVersion() const;

    // --- run control ---
    // Window messages posted to the user interface's thread: the stop (show
    // the stop location) and the run-state text, whose lparam is a
    // std::string made with new that the receiver deletes.
    static constexpr uint32_t WM_DEBUG_TARGETSTOPPED = 1048;
    static constexpr uint32_t WM_DEBUG_RUNSTATE = 1049;
    // Step kinds of requestStep.
    enum StepKind : int {
        kStepNothing = -1,
        kStepIntoInstruction = 0,
        kStepOverInstruction = 1,
        kStepInto = 2,
        kStepOver = 3,
        kStepOut = 4,
    };
    // The operations (DebuggerRunControl):
    std::string getRunStateText() const;
    void postRunStateText();
    bool go();
    bool runToCursor(const std::string* addressText);
    bool reset();
    bool halt();
    void setPC(const std::string& addressText);
    bool requestStep(int kind);
    bool isStepPending() const;
    bool lastStepSucceeded() const;
    void notifyRunControl(bool on);
    void onTargetRunningChanged(bool running);

    // --- stepping (on the step worker; DebuggerRunControl) ---
    bool stepInto(bool instructionOnly);
    bool stepOver(bool instructionOnly);
    bool stepOut();

    // --- loading (DebuggerLoading) ---
    bool loadExecutable(const std::string& fileName, int format, bool showStopLocationAfter);
    bool verifyExecutable(const std::string& fileName, int format);
    bool resetToMain();
    bool isExecutableOutOfDate(const std::string& fileName);

    // --- rebuild checks (DebuggerLoading) ---
    int checkExecutableCurrent();
    int checkModifiedFiles();
    bool rebuildProject(bool rebuildEverything);
    bool checkSiliconRevision();

    // --- the debug tool ---
    // Appends the description of the connected tool; hardwareText gets the
    // tool's hardware text.
    void describeDebugTool(const std::string& firmwareText, std::string& hardwareText, std::string& text);
    bool saveDisassembly(uint32_t start, uint32_t end, const std::string& fileName, bool withAddressAndBytes);
    // (DebuggerSession, which keeps the versions)
    std::string checkToolFirmware();
    void sendUartInput(int uart, const char* text, int length);
    bool calculateCrc(uint32_t& crc, uint32_t start, uint32_t length);
    // The user wants to cancel a long operation (yes while scripts run).
    bool askCancelOperation();

    // --- memory fill, save and load (memoryfiles.h) ---
    // Ranges count units of the space, both ends included; false for an end
    // below the start, a failed access, a file that cannot be read or
    // written, or a refused Intel hex block.
    static bool fillMemory(int spaceId, const std::string& valueText, uint32_t start, uint32_t end);
    static bool saveMemoryText(int spaceId, const std::string& fileName, int firstColumn, int lineWidth, uint32_t start,
                               uint32_t end);
    static bool saveMemoryBinary(int spaceId, const std::string& fileName, uint32_t start, uint32_t end);
    static bool saveMemoryHex(int spaceId, const std::string& fileName, uint32_t start, uint32_t end);
    static bool loadMemoryText(int spaceId, const std::string& fileName, uint32_t start, uint32_t end);
    // An end of 0xFFFFFFFF loads the whole file.
    static bool loadMemoryBinary(int spaceId, const std::string& fileName, uint32_t start, uint32_t end);
    static bool loadMemoryHex(int spaceId, const std::string& fileName, uint32_t low, uint32_t high);

    // --- session and run state (ITraceDebugger) ---
    // A session runs or is being started.
    bool isSessionActive() override;
    // The run state is RUN, or the active target's link runs or steps.
    bool isTargetRunning() override;

    // --- expressions ---
    // The print command's answer for the expression, classified: true with
    // the value text, false with the reason.
    bool evaluateExpressionText(const std::string& expression, std::string& text);

    // --- basic type sizes ---
    // Fills the evaluator's sizes from the target's values and the family.
    bool setupBasicTypeSizes();

    // --- user interface ---
    // Posts a window message to the user interface's thread through the
    // listeners; whether one posted it.
    bool postToUi(uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
    // Shows the stop location (DebuggerRunControl).
    bool showStopLocation(bool readTarget, bool post);

    // --- tear-down (DebuggerSession) ---
    void addTearDownHook(std::function<void()> hook);
    void runTearDownHooks();

    // True while a session ends and from the start of the destructor: the
    // configuration-changed and command-text broadcasts stay silent.
    static std::atomic<bool>& tearingDown();

    // --- session state ---
    // Read directly by menus, command actions, breakpoints, the call stack
    // and the watches, on any thread.
    enum RunStateValue : int { STOP = 0, RUN = 1 };
    std::atomic<int> runState{STOP};
    // From the end of a session start's project checks until the session
    // is active.
    std::atomic<bool> sessionStarting{false};
    std::atomic<bool> sessionActive{false};
    // The breakpoints were entered in the target in this session.
    std::atomic<bool> breakpointsActivated{false};
    // The user declined the rebuild for files modified during the session.
    std::atomic<bool> modifiedFilesAccepted{false};
    // The user chose to load an out-of-date executable.
    std::atomic<bool> staleExecutableAccepted{false};
    // The session body runs its steps.
    std::atomic<bool> openingSession{false};
    // showStopLocation runs: the windows treat the target as stopped.
    std::atomic<bool> showingStopLocation{false};
    // Set by halt, cleared by every step request; ends a step under way.
    std::atomic<bool> haltRequested{false};
    // The warning about an older silicon revision was shown.
    std::atomic<bool> siliconWarningShown{false};

private:
    Debugger();

    // Run control's, for the session's start and end.
    void setStopLocation(uint32_t address, const std::string& pcText, const std::string& framePointerText);
    void stopStepWorker();

    // Both re-entrant for the holding thread; m_sessionMutex first when
    // both are taken. The session mutex serialises the start, the steps of
    // the session body and the end; the state mutex the short flag updates
    // and the trigger-event download.
    std::recursive_mutex m_sessionMutex;
    std::recursive_mutex m_stateMutex;

    // The parts, each of one concern. They share the session flags above
    // and the two mutexes.
    friend class DebuggerBreakpoints;
    friend class DebuggerRunControl;
    friend class DebuggerSession;
    friend class DebuggerLoading;
    std::unique_ptr<DebuggerTargetAccess> m_targetAccess;
    std::unique_ptr<DebuggerBreakpoints> m_breakpoints;
    std::unique_ptr<DebuggerRunControl> m_runControl;
    std::unique_ptr<DebuggerSession> m_session;
    std::unique_ptr<DebuggerLoading> m_loading;
};

// The CPU of the current family group, or null.
XCpu* currentCpu();
// The current CPU family number (1 Vexa Draxi, ...), 99 without a
// configuration.
int currentFamilyNumber();
