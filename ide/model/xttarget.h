// XtTarget: one debug target, a named board definition for one CPU.
//
// A target is a bag of typed values addressed by value ids, kept in its own
// target file (".ttgt"), which begins life as a copy of its CPU's
// description without the read-only elements. A value the target lacks is
// answered by its CPU and, for target ids, copied into the target. The
// target owns its link to a debug driver (XtTargetComm).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model_values.h"
#include "xtxml.h"
#include "xuint96.h"
#include "xumutex.h"

class XCpu;
class XtTarget;

extern const std::string kTargetFileExtension;  // ".ttgt"

// The run-time link of a target to a debug driver. Target communication
// derives the real link from it; the model only binds, disconnects and asks
// whether a session is open.
class XtTargetComm {
public:
    virtual ~XtTargetComm() = default;
    virtual bool disconnect() { return false; }
    virtual bool bindTarget(XtTarget* target) {
        m_target = target;
        return true;
    }
    virtual bool isConnected() const { return false; }
    virtual bool setDebugClock(int /*frequency*/, bool /*useStandardClock*/) { return false; }

    // Target communication installs the factory of its link; without one a
    // target gets this inert base.
    using Factory = std::unique_ptr<XtTargetComm> (*)();
    static Factory& factory();

protected:
    XtTarget* m_target = nullptr;
};

class XtTarget {
public:
    class XtTargetData : public XtXml {};

    explicit XtTarget(const std::string& filePath);
    virtual ~XtTarget();
    XtTarget(const XtTarget&) = delete;
    XtTarget& operator=(const XtTarget&) = delete;

    static std::unique_ptr<XtTarget> createNew(const std::string& name, const std::string& folder, XCpu* cpu);
    static std::unique_ptr<XtTarget> createLike(const std::string& name, const std::string& cpuName,
                                                const std::string& folder, XtTarget* source);

    bool load(const std::string& filePath);
    bool save(bool force);
    bool saveIn(const std::string& folder);
    // Writes the target into folder as a copy; the target keeps its own file
    // path and its unsaved changes.
    bool saveCopyIn(const std::string& folder);
    bool isEquivalent(XtTarget* other);
    bool collectValues(std::map<std::string, std::string>& out);

    std::string getName() const { return m_name; }
    std::string getFilePath() const { return m_filePath; }
    bool isValid() const { return m_valid; }
    bool isNew() const { return m_isNew; }
    bool isChanged() const { return m_changed; }
    // Whether a setter changed a value from what it read as (the CPU's value
    // for one the file lacks) since the target was loaded or saved. Values
    // merely copied in from the CPU by reading do not count.
    bool isEdited() const { return m_edited; }
    // For a dialog whose write only normalised what it showed (a frequency
    // rounded to the megahertz it displays): puts the flag back as it was.
    void setEdited(bool edited) { m_edited = edited; }
    XtTargetComm& getComm() { return *m_comm; }
    const XtTargetData& getDocument() const { return m_document; }

    XCpu* getCpu();
    bool bindCpu(const std::string& cpuName);

    bool getStringValue(int id, std::string& out);
    bool getValue(int id, XuInt96& out);
    bool getIntValue(int id, int& out);
    bool getBoolValue(int id, bool& out);
    bool getListValue(int id, std::vector<std::string>& out);
    bool setStringValue(int id, const std::string& text, bool create);
    bool setValue(int id, const XuInt96& value, bool create);
    bool setIntValue(int id, int value, bool create) { return setValue(id, XuInt96(value), create); }
    bool setUnsignedValue(int id, unsigned value, bool create) { return setValue(id, XuInt96(value), create); }
    bool setBoolValue(int id, bool value, bool create);

    // Clock, bus and CPU questions.
    bool getClockType(int& number);
    bool setClockType(int number, bool create);
    bool isClockTypeSupported(int number);
    bool getExternalBusSelect(int& bus);
    bool setExternalBusSelect(int bus);
    bool hasInternalClock();
    bool hasExternalClock();
    bool hasWatchdogClock();
    bool hasPll();
    bool hasNvds();
    bool hasInternalRam();
    bool hasExternalBus();
    bool hasMaccRam();
    bool hasFlashRam();
    bool hasBusControlMode();
    bool supportsExternalFlashAutoSelect();
    bool getRomSize(int& size);
    bool getAlgorithm(std::string& out);
    bool getMemoryModeBits(int& byte);
    bool updateDebugClock(bool useClockFrequency);

    static void postError(const std::string& text);
    static void postInfo(const std::string& text);
    static void reportTypeDiscrepancy(const std::string& text, int id);

private:
    XtTarget();
    bool isEquivalentAt(XtTarget* other, const std::string& path);
    // Only target values (2000 to 2402) are set; any other id is reported.
    bool isSettableId(int id);
    // Writes a value's text; a stored change marks the target changed, and
    // edited when edit says the text differs from the value as read.
    bool storeText(const std::string& path, const std::string& text, bool create, bool edit);
    template <class F>
    bool cpuQuestion(F question);

    bool m_valid = false;
    std::string m_name;
    std::string m_filePath;
    XtTargetData m_document;
    XCpu* m_cpu = nullptr;
    XCpu* m_boundCpu = nullptr;
    std::vector<std::string> m_familyList;
    std::unique_ptr<XtTargetComm> m_comm;
    bool m_isNew = false;
    bool m_changed = false;
    bool m_edited = false;
    XuMutex m_lock;
};
