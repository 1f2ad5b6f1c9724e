// XDebugToolRegistry: every debug tool of the installation and the current
// tool, the defaults of every tool kind, and the discovery of attached USB
// and Ethernet debug hardware.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "listener_list.h"
#include "xtxml.h"
#include "xdebugtool.h"
#include "xtdirectory.h"
#include "xumutex.h"

class XIDebugToolRegistryListener {
public:
    virtual ~XIDebugToolRegistryListener() = default;
    virtual void currentToolChanged(const std::string& name) = 0;
    virtual void currentToolCleared() = 0;
    virtual void toolsChanged() {}
};

// One answer of an Ethernet debug cable.
struct EthernetDeviceInfo {
    int port = 4040;
    std::string ipAddress;   // at most 15 characters
    std::string macAddress;  // at most 19
    std::string name;        // at most 63
};

// Reads one discovery answer (sent by ipAddress); false when it is not a
// well-formed answer: not beginning with "100", a port above 65535, or a
// name or MAC address with control characters. The port is the number its
// field begins with (0 when it begins with none); a NUL ends the answer, and
// a line end after its last field is dropped.
bool parseDiscoveryAnswer(const std::string& answer, const std::string& ipAddress, EthernetDeviceInfo& out);

// The attached USB devices, as the platform's USB access sees them.
struct UsbDeviceInfo {
    std::string interfaceGuid;  // device-interface class, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x"
    unsigned productId = 0;
    std::string serialNumber;
    std::string hardwareId;  // may carry "REV_nnnn"
};

class XIUsbEnumerator {
public:
    virtual ~XIUsbEnumerator() = default;
    // False when USB devices cannot be listed at all.
    virtual bool enumerate(std::vector<UsbDeviceInfo>& out) = 0;
};

class XDebugToolRegistry {
public:
    explicit XDebugToolRegistry(void* owner = nullptr);
    virtual ~XDebugToolRegistry();

    bool isDefaultsLoaded() const { return m_defaultsLoaded; }
    const XuXml& getDefaults() const { return m_defaults; }
    bool hasTool(const std::string& name);
    XDebugTool* getTool(const std::string& name);
    XDebugTool* createTool(const std::string& name, int kind, bool overwrite);
    XDebugTool* createToolIn(const std::string& name, const std::string& folder, int kind, bool overwrite);
    XDebugTool* createToolLike(const std::string& name, XDebugTool* source, bool overwrite);
    XDebugTool* createToolLikeIn(const std::string& name, const std::string& folder, XDebugTool* source,
                                 bool overwrite);
    bool addTool(const std::string& name, const std::string& folder, std::unique_ptr<XDebugTool>& tool);
    bool deleteTool(const std::string& name, bool deleteFile);
    XDebugTool* getCurrentTool();
    std::string getCurrentToolName();
    bool setCurrentTool(const std::string& name);
    bool getToolNames(std::vector<std::string>& out);
    bool getToolNamesOfKind(int kind, std::vector<std::string>& out);
    void saveAll(bool force);
    void reloadAll(bool force);
    bool addSearchPath(const std::string& folder, bool append, bool isDefault);
    std::string getDefaultToolDirectory();
    void rescan();
    void unloadAll(bool save);
    bool addListener(XIDebugToolRegistryListener* listener);
    void removeListener(XIDebugToolRegistryListener* listener);

    // Discovery (no registry lock).
    void discoverEthernetDevices(std::vector<EthernetDeviceInfo>& out, const char* broadcastAddress);
    bool findUsbDevices(const std::string& guid, unsigned productId, std::vector<std::string>& out);
    bool getUsbDeviceRevision(const std::string& guid, unsigned productId, const std::string& serial,
                              std::string& revision);
    bool findUsbDevicesDetailed(const std::string& guid, unsigned productId, const std::string& serial,
                                std::string& revision) {
        return getUsbDeviceRevision(guid, productId, serial, revision);
    }
    // The USB access used by discovery; none by default (USB not available).
    void setUsbEnumerator(std::shared_ptr<XIUsbEnumerator> e) { m_usb = std::move(e); }
    // Local port of the Ethernet discovery (27015) and time a discovery
    // waits after the last answer.
    int discoveryLocalPort = 27015;
    // Where a discovery without an address of its own is sent.
    std::string discoveryBroadcastAddress = "255.255.255.255";
    int discoveryQuietMs = 10;
    // The longest a discovery listens in all: answers that keep coming
    // (a cable or anything else on the network sending without pause) end
    // it then with what came.
    int discoveryLongestMs = 1000;

    static void postMessage(const std::string& text);

private:
    struct Entry {
        int kind = 0;
        std::string folder;
        std::unique_ptr<XDebugTool> tool;
        std::string name;
    };
    void loadDefaults();
    XDebugTool* createCommon(const std::string& name, const std::string& folder, int kind, XDebugTool* source,
                             bool overwrite);
    void notifyCurrentToolChanged();
    void notifyCurrentToolCleared();
    void notifyToolsChanged();

    std::map<std::string, Entry> m_entries;
    std::string m_currentName;
    XtDirectory m_folders;
    bool m_defaultsLoaded = false;
    ListenerList<XIDebugToolRegistryListener> m_listeners;
    XtXml m_defaults;
    XuMutex m_mutex;
    std::shared_ptr<XIUsbEnumerator> m_usb;
};
