// Dialogs for how the IDE reaches a debug tool: serial port and baud rate,
// TCP/IP address and port, the serial number of a USB cable.
//
// The presenters hold their controls' state as fields; a view mirrors them.
// The alternate-clock box is offered only for the Vexa family.
#pragma once
#include <string>
#include <vector>

extern const char* const kNoConnectionDetected;  // "No Connection Detected"

class ConfigureSerialDlg {
public:
    void setBaudRates(const std::vector<std::string>& rates, const std::string& baud);
    void setPortRange(int maxPort, int port);
    void onInitDialog();
    void onOK();
    unsigned baudToWrite() const;

    std::string title, caption;
    std::vector<std::string> baudEntries, portEntries;  // "COM%d"
    int baudSelected = -1, portSelected = -1;
    std::string chosenBaud;
    int chosenPort = 0;
    int maxPort = 0;
    bool altFreqShown = false, altFreq = false;
};

class ConfigureTcpipDlg {
public:
    void onInitDialog();
    // The port text read as a decimal number; no leading digits gives 0.
    unsigned portToWrite() const;

    std::string title, caption, ipText, portText;
    bool altFreqShown = false, altFreq = false;
};

class ConfigureUsbDlg {
public:
    void setSerialNumbers(const std::vector<std::string>& devices, const std::string& current);
    void onInitDialog();
    void onOK();
    std::string getSerialNumber() const { return chosen; }

    std::string title, caption;
    std::vector<std::string> entries;
    int selected = -1;
    std::string chosen;
    bool altFreqShown = false, altFreq = false;
};
