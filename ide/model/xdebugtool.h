// XDebugTool: one debug cable, pod, emulator, programmer or the simulator,
// with its connection settings.
//
// The kind is fixed when the tool is made; the values live in an XML
// document stored as "<name>.xdt". The defaults of the tool's kind (from
// "DefaultDebugTools.xml") fill what the file leaves out; elements marked
// read-only describe the kind's capabilities and never reach the file.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "model_values.h"
#include "xtxml.h"
#include "xuint96.h"
#include "xumutex.h"

extern const std::string kDebugToolFileExtension;  // ".xdt"
extern const std::string kDebugToolDefaultsFile;   // "DefaultDebugTools.xml"

std::string debugToolNameFromPath(const std::string& path);

class XDebugTool {
public:
    XDebugTool(const std::string& filePath, const XuXml& defaults);
    XDebugTool(const std::string& name, const std::string& folder, int kind, const XuXml& defaults);
    XDebugTool(const std::string& name, const std::string& folder, XDebugTool* source);
    virtual ~XDebugTool() = default;
    XDebugTool(const XDebugTool&) = delete;
    XDebugTool& operator=(const XDebugTool&) = delete;

    bool save(bool force);
    std::string getFilePath() const { return m_filePath; }
    std::string getName() const { return m_name; }
    int getKind() const { return m_kind; }
    bool isValid() const { return m_valid; }
    bool isNew() const { return m_isNew; }
    bool isModified() const { return m_modified; }
    const XtXml& getDocument() const { return m_document; }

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

    bool isSimulator(bool countVdb) const { return m_kind == 3 || (countVdb && m_kind == 4); }
    bool isVdb() const { return m_kind == 4; }
    bool isEmulator() const { return m_kind == 6 || m_kind == 7; }
    bool isOtpProgrammer() const { return m_kind == 8 || m_kind == 9; }
    bool isFlashIsp() const { return m_kind == 11; }
    bool isFwUpgradeAvailable();
    bool hasTrace();
    bool isDebuggingAllowed();
    bool getDriverFile(std::string& file);
    void refreshEthernetAddress();

    static void reportTypeDiscrepancy(const std::string& text, int id);
    static void postMessage(const std::string& text);

private:
    // Where a set of id writes and the type kept there; false, reported, when
    // the id is read-only or its type is not among accepted.
    bool settablePath(int id, bool readOnly, std::initializer_list<XCpuValueType> accepted, const char* typeComplaint,
                      std::string& path, XCpuValueType& type);
    // Writes a value's text; a stored change marks the tool modified.
    bool storeText(const std::string& path, const std::string& text, bool create);

    bool m_modified = false;
    bool m_valid = false;
    XtXml m_document;
    std::string m_name;
    std::string m_filePath;
    int m_kind = 0;
    bool m_isNew = false;
    XuMutex m_mutex;
};
