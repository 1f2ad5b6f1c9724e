// The Assembler page: include directories, defines, listing options and
// the two branch options of the tool "Assembler". Its listing check box and
// the C listing page's follow each other (and the Compiler "keeplst"); the
// define lists of every working copy follow a CPU change.
#pragma once
#include "toolsettings.h"

enum : int {
    IDC_ASM_INCLUDE_LABEL = 1263,
    IDC_ASM_INCLUDE_EDIT = 1246,
    IDC_ASM_DEFINE_LABEL = 1264,
    IDC_ASM_DEFINE_EDIT = 1265,
    IDC_ASM_LIST = 203,
    IDC_ASM_LISTMAC = 204,
    IDC_ASM_PAGEWIDTH = 210,
    IDC_ASM_PAGELEN = 209,
    IDC_ASM_ADVANCED = 1590,
    IDC_ASM_SDIOPT = 1355,
    IDC_ASM_MAXBRANCH_LABEL = 1575,
    IDC_ASM_MAXBRANCH = 1574,
};

extern const char* const kAssemblerDefineFormat;

class AssemblerPage : public ToolSettingsPage {
public:
    AssemblerPage();

    bool initPage() override;
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration* configuration) override;
    bool validate() override;
    void onCpuChanged(const std::string& oldCpu, const std::string& newCpu) override;
    void onAsmListingChanged(bool on) override;
    void onDefineNotice(const std::string& name, bool add) override;

    std::string getDefinesText();
    void setDefinesText(const std::string& text);

    void onListingClicked();
    void onEditIncludes();
    void onEditDefines();

    bool listing = false, expandMacros = false, jumpOptimization = false;
    int pageWidth = 0, pageLength = 0;
    std::vector<std::string> includes, defines;
    ChoiceList maxBranch;

protected:
    // The current CPU family group's number (0 refuses defines without a
    // value).
    virtual int familyNumber() const;

private:
    void enableListingControls();
};

// Splits a list text at any of the separators, dropping empty entries.
std::vector<std::string> splitList(const std::string& text, const std::string& separators);
