// StackManager: the call stack of the stopped target.
//
// The frames run from the innermost (the stop location) outwards, each with
// its function, source file and line, frame pointer, program counter and
// return address, and the function's locals with their values. One per
// process (XuSingleton<StackManager>); the application holds a reference
// from start-up. Every member runs under the manager's re-entrant mutex.
//
// The list is emptied whenever the target runs on and before a reset to
// main; the walk that fills it follows the chain of saved frame pointers
// through target memory by the memory model of the CPU data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "xumutex.h"

class DebugContextInfo;
struct DebugSymbol;

// One local of a frame: its name and value as the print command shows it.
struct StackLocal {
    std::string typeText;
    std::string valueText;
    std::string name;
};

// One frame of the call stack.
class StackObject {
public:
    virtual ~StackObject() = default;

    std::string functionName;      // one leading underscore removed
    std::string fileName;          // the source path of the function's module
    std::string framePointerText;  // the frame's frame-pointer address text
    std::string pcText;            // code prefix, '#', lower-case hexadecimal
    uint32_t pc = 0;
    uint32_t returnAddress = 0;
    uint32_t functionStart = 0;
    int32_t lineNumber = 0;
    std::vector<StackLocal> locals;
};

class StackManager : public XuSingleton<StackManager> {
public:
    virtual ~StackManager();
    StackManager(const StackManager&) = delete;
    StackManager& operator=(const StackManager&) = delete;

    // Drops all frames.
    void clear();
    bool isEmpty();
    // A copy of the frames, innermost first.
    std::vector<StackObject> getFrames();
    std::size_t getFrameCount();

    // --- the walk, its texts and the chosen frame (callstack.cpp) ---
    // The most frames one walk makes.
    static constexpr std::size_t kMostFrames = 1024;
    // Drops the frames while the target runs (and no stop is being shown),
    // else walks the call stack again.
    void refresh();
    // The walk from the stop location; nothing without an active session.
    void buildCallStack();
    // The window text: the frames as formatCallStack writes them, or "Call
    // stack data unavailable" (and " (processor running)" while the target
    // runs).
    std::string getText(int flags);
    // A line per frame: flags 1 the locals' type texts, 2 their names, 4
    // their values (with 2), 8 the line and file.
    void formatCallStack(std::string& text, int flags);
    // The function's arguments with their values, evaluated in the frame.
    void collectLocals(StackObject& frame, DebugSymbol* function);
    // The frame whose frame pointer is the debug context's; -1 when none.
    int findCurrentFrame();
    // Makes the frame the scope of expressions and shows its location.
    void selectFrame(int index);
    std::string getFrameFile(int index);
    int getFrameLine(int index);

protected:
    // Guards everything below; re-entrant for its holder.
    XuMutex m_mutex;
    std::vector<StackObject> frames;
    DebugContextInfo* contextInfo = nullptr;
    std::string lastFramePointerText;

private:
    friend class XuSingleton<StackManager>;
    StackManager();
};
