// "Target Flash Settings": which flash of a target the programmer works on,
// the CPU's internal flash and/or one external device of the flash-device
// database, where that device lies and how many chips there are. The Vexa
// "Configure Target" dialog opens it from its Configure Flash button with
// its own TargetFlashSettings record, which it writes into the target later.
//
// The presenter holds the controls' state as fields; a view mirrors them.
#pragma once
#include <string>
#include <vector>

#include "driverinitdlg.h"

class XFlashData;

class TargetFlashDialog {
public:
    // data null: the installation's flash data.
    TargetFlashDialog(std::string cpuName, TargetFlashSettings* settings, XFlashData* data = nullptr);

    void onInitDialog();
    // The one "Internal Flash" item clicked: its tick toggles.
    void onInternalClicked();
    // A device item of the tree clicked: ticked, moved there, or unticked
    // when it was the ticked one. Indexes out of range do nothing.
    void onDeviceClicked(int manufacturer, int device);
    void onUnitsSelected(int index);
    // Takes effect on the active target at once (Cancel does not undo it).
    void onAutoDetectClicked(bool checked);
    // Copies the choices into the record; always closes.
    void onOK();
    bool isChanged() const { return m_changed; }

    struct Manufacturer {
        std::string name;
        std::vector<std::string> devices;
        bool expanded = false;
    };
    // Controls.
    bool internalShown = false, externalShown = false, autoDetectShown = false;
    bool internalTicked = false;
    std::vector<Manufacturer> tree;
    int chosenManufacturer = -1, chosenDevice = -1;  // the ticked device item
    bool externalControlsEnabled = false;            // base edit, units list and their labels
    std::string baseText;
    std::vector<std::string> unitEntries;  // "1" to "8"
    int unitSelected = -1;
    bool autoDetect = false;
    std::vector<std::string> messages;  // information shown on opening

private:
    XFlashData* data() const;
    void enableExternal();
    std::string m_cpu;
    TargetFlashSettings* m_settings;
    XFlashData* m_data;
    // Working copies.
    std::string m_manufacturer, m_device;
    bool m_usingInternal = false, m_usingExternal = false, m_autoSupported = false;
    int m_units = 0;
    bool m_changed = false;
};
