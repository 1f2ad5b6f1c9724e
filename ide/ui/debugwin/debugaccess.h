// The debugger operations the debug windows use, in one place: the real
// ones go to the Debugger object; a test puts a target of its own in their
// place.
#pragma once
#include <cstdint>
#include <string>

class DebugAccess {
public:
    virtual ~DebugAccess() = default;
    virtual bool readRegisterGroupText(std::string& text, unsigned group);
    virtual bool writeRegisterText(const std::string& name, const std::string& value);
    virtual bool getClockCycles(uint32_t& count);
    virtual bool setClockCycles(const std::string& text);
    // The target's clock in Hz (value 2091 of the current target); 0 when
    // unknown.
    virtual double clockFrequency();
    // count units of unitBits (8, 16, 32) at the address text, as
    // upper-case hexadecimal values each followed by a blank.
    virtual bool readUnits(const std::string& address, std::string& values, unsigned count, int unitBits);
    virtual bool writeUnits(const std::string& address, const std::string& values, unsigned count, int unitBits);
    // Memory of a space filled, saved to a file or loaded from one; the
    // file format 0 text, 1 Intel hex, 2 binary.
    virtual bool fillMemory(int spaceId, const std::string& value, uint32_t start, uint32_t end);
    virtual bool saveMemory(int format, int spaceId, const std::string& fileName, int firstColumn, int lineWidth,
                            uint32_t start, uint32_t end);
    virtual bool loadMemory(int format, int spaceId, const std::string& fileName, uint32_t start, uint32_t end);
    // Whether a CPU and a debug tool are chosen; when both are, whether a
    // CRC of flash can be shown on this tool and its block size.
    virtual bool crcFacts(bool& crcOffered, int& crcBlock);
    // A command line of the command language; its answer.
    virtual std::string runCommand(const std::string& line);

    // The call stack (the StackManager's) and the source it shows.
    virtual void clearCallStack();
    virtual void refreshCallStack();
    virtual std::string callStackText(int options);
    virtual bool callStackEmpty();
    virtual void selectFrame(int index);
    virtual int currentFrame();
    virtual std::string framePath(int index);
    virtual int frameLine(int index);
    virtual bool showSourceLine(const std::string& path, int line);
    // Brings the file forward in an editor (posted).
    virtual void openSourceLocation(const std::string& path);

    // The one in use (the Debugger's unless a test set another).
    static DebugAccess& current();
    static void setCurrent(DebugAccess* access);  // null: the Debugger's
};
