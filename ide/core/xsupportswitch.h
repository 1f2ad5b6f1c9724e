// Support switches: hidden diagnostic features ("Trace", "ShowTrace",
// "IceEvents") switched on by the tools INI's "SupportSwitches" section, a
// key per switch with the value 1 for on.
//
// The switches are read once, on the first query; edits of the tools INI
// while the IDE runs change nothing.
#pragma once
#include <map>
#include <string>

class SupportSwitchMgr {
public:
    SupportSwitchMgr();
    virtual ~SupportSwitchMgr();
    SupportSwitchMgr(const SupportSwitchMgr&) = delete;
    SupportSwitchMgr& operator=(const SupportSwitchMgr&) = delete;

    void load();
    // False when no manager exists; else the switch (name in any letter
    // case), or defaultValue when the section does not name it.
    static bool isEnabled(const std::string& name, bool defaultValue);

private:
    bool lookup(const std::string& name, bool defaultValue);

    std::map<std::string, bool> m_switches;
    bool m_loaded = false;
};
