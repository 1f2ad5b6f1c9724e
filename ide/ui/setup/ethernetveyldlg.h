// The Ethernet debug-cable dialog: lists the cables that answer a discovery,
// lets the user tick one or type an address, and stores the chosen cable's
// address, port and MAC address and the broadcast address in the debug tool.
//
// The presenter holds the controls' state as fields; a view copies them in
// and out. Without a view the fields are the controls (the tests).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "xdebugtoolregistry.h"

class XDebugTool;

extern const char* const kInvalidBroadcastAddress;

class ConfigureEthernetVeylDlg {
public:
    struct Row {
        std::string ip, port, mac, description;
        bool ticked = false;
    };
    // What OK writes into the tool.
    struct Result {
        std::string ip, broadcast, mac;
        int port = 0;
        bool writeAltFreq = false;
        bool altFreq = false;
    };
    using Discovery = std::function<void(std::vector<EthernetDeviceInfo>&, const char* broadcast)>;

    // familyNumber is the CPU registry's family number (1 for Vexa); the
    // alternate-clock box is offered only there.
    ConfigureEthernetVeylDlg(std::string title, XDebugTool* tool, XDebugToolRegistry* registry, int familyNumber);

    static bool isValidIpAddress(const std::string& text, bool allowEmpty);

    void onInitDialog();
    void refreshCableList();
    void onRefresh() { refreshCableList(); }
    void selectCableByIp(const std::string& text);
    int findCableRow(const std::string& text) const;
    void onCableListNotify(int row, bool ticked);
    void onIpAddressChanged(const std::string& text);
    Result collectResult() const;
    bool onOK();

    // Controls.
    std::string caption;
    std::string ipText, portText, broadcastText, macText;
    bool altFreq = false;
    bool altFreqShown = false;
    std::vector<Row> rows;
    std::vector<std::string> messages;  // information messages shown

    // Replaces the network discovery (tests).
    Discovery discovery;

private:
    std::string m_title;
    XDebugTool* m_tool;
    XDebugToolRegistry* m_registry;
    int m_family;
    bool m_ready = false;
    bool m_refreshing = false;
};
