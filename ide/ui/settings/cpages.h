// The C pages of the Project Settings dialog, all on the tool "Compiler":
// listing files, deprecated options, preprocessor, code generation and the
// advanced options; and the Librarian page of static-library projects.
#pragma once
#include "toolsettings.h"

// These ids are unique within one page's group but not across pages: 214 is both the
// include-listing box and the printf box, and 1572 is both the const box and the
// reduce-optimization box. Look a control up on its own page, and when adding an id compare it
// with the others of the same group.
enum : int {
    // Listing Files
    IDC_LIS_LIST = 1073,
    IDC_LIS_LISTINC = 214,
    IDC_LIS_KEEPASM = 205,
    IDC_LIS_KEEPLST = 1222,
    IDC_LIS_EXPMAC = 1223,
    // Deprecated
    IDC_DEP_PROMOTE = 1573,
    IDC_DEP_CONST = 1572,
    // Code Generation
    IDC_CG_SAFEST = 1611,
    IDC_CG_SMALLDEBUG = 1613,
    IDC_CG_SMALLEST = 1615,
    IDC_CG_USER = 1614,
    IDC_CG_PRESET_FRAME = 1605,
    IDC_CG_OPTION_FRAME = 1574,
    IDC_CG_OPTSPEED_LABEL = 1569,
    IDC_CG_OPTSPEED = 1565,
    IDC_CG_REDUCEOPT = 1572,
    IDC_CG_RUNTIME_LABEL = 1575,
    IDC_CG_RUNTIME = 1567,
    IDC_CG_MODEL_LABEL = 1570,
    IDC_CG_MODEL = 1566,
    IDC_CG_FRAMES_LABEL = 1571,
    IDC_CG_FRAMES = 1035,
    IDC_CG_PARAMS_LABEL = 1573,
    IDC_CG_PARAMS = 1036,
    // Advanced
    IDC_ADV_REGVAR_CHECK = 207,
    IDC_ADV_REGVAR_LABEL = 1606,
    IDC_ADV_REGVAR = 1032,
    IDC_ADV_GENPRINTF = 214,
    IDC_ADV_MODSECT = 216,
    IDC_ADV_CHARTYPE_LABEL = 1571,
    IDC_ADV_CHARTYPE = 1576,
    IDC_ADV_BFPACK_LABEL = 1666,
    IDC_ADV_BFPACK = 1667,
    IDC_ADV_PADBRANCH_FRAME = 1761,
    IDC_ADV_PAD_ON = 1758,
    IDC_ADV_PAD_OFF = 1759,
    IDC_ADV_PAD_TIED = 1760,
    // Librarian
    IDC_LIB_OUTFILE = 1107,
};

// Each of the five options has its own flag. Two overrides take asm listing and asm source changes
// as notices, so those two flags can change without a click on this page; enableDependents() is
// the private helper for controls that hang on others.
class ListingPage : public ToolSettingsPage {
public:
    ListingPage() : ToolSettingsPage(PAGE_LISTING, "C::Listing Files") {}
    bool initPage() override { return initAndShowData(); }
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration* configuration) override;
    // Nothing here can be rejected: the page holds plain flags, and no combination of them is
    // reported as an error.
    bool validate() override { return true; }
    void onAsmListingChanged(bool on) override;
    void onAsmSourceRequired(bool on) override;
    void onCListingClicked();
    void onAsmListingClicked();

    bool cListing = false, withIncludes = false, asmSource = false, asmListing = false, expandMacros = false;

private:
    void enableDependents();
};

// Two independent flags with no click handlers or notices, so loadOptions() and storeOptions() are
// the places where they meet the configuration.
class CDeprecatedPage : public ToolSettingsPage {
public:
    CDeprecatedPage() : ToolSettingsPage(PAGE_CDEPRECATED, "C::Deprecated") {}
    bool initPage() override { return initAndShowData(); }
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration* configuration) override;
    bool validate() override { return true; }

    bool disablePromotions = false, constInRom = false;
};

// Include paths and defines are held as separate strings, one per entry. getDefinesText() and
// setDefinesText() convert the defines to and from a single text, so a change to one has to be
// matched in the other.
class PreprocessPage : public ToolSettingsPage {
public:
    PreprocessPage() : ToolSettingsPage(PAGE_PREPROCESS, "C::Preprocessor") {}
    bool initPage() override { return initAndShowData(); }
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration* configuration) override;
    bool validate() override { return true; }
    void onCpuChanged(const std::string& oldCpu, const std::string& newCpu) override;
    void onDefineNotice(const std::string& name, bool add) override;

    std::string getDefinesText() const;
    void setDefinesText(const std::string& text);
    void onEditDefines();
    void onEditStandardIncludes();
    void onEditUserIncludes();

    std::vector<std::string> standardIncludes, userIncludes, defines;

private:
    // The list comes in by reference, so one routine can serve both the standard and the user
    // includes and change the caller's list in place.
    void editIncludes(std::vector<std::string>& list, const char* caption, const char* title);
};

// Unlike the listing, deprecated and preprocessor pages, this one starts through
// initFromCurrentToolList(). Its choices depend on the CPU and on the C runtime setting, which is
// why it overrides both notices.
class CodeGenPage : public ToolSettingsPage {
public:
    // The values run 0 to 3 in this order, but the radio button ids do not: SMALLEST is 2 with id
    // 1615, while USER_DEFINED is 3 with id 1614. Subtracting 1611 from an id therefore does not
    // give the preset; map them by name.
    enum Preset { SAFEST, SMALL_DEBUG, SMALLEST, USER_DEFINED };
    CodeGenPage();
    bool initPage() override { return initFromCurrentToolList(); }
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration* configuration) override;
    bool validate() override { return true; }
    void onUseCRuntimeChanged(bool on) override;
    void onCpuChanged(const std::string& oldCpu, const std::string& newCpu) override;
    virtual void requestMultiThreadDefine(bool on);
    // Virtual, like requestMultiThreadDefine(), so a derived page can replace the handling. The
    // defines text is changed in place through the reference.
    virtual void updateMultiThreadDefine(std::string& defines, bool on);

    // Success is reported apart from the text, so check the result before using the string.
    bool getMemoryModelText(std::string& text) const;
    void fillMemoryModels(const std::string& cpuName);
    void updateParameterPassing(Configuration* configuration);
    void updateRunTimeLibrary(Configuration* configuration);
    // A click on a radio button.
    void onPresetClicked(Preset preset);
    void applyPreset();
    void onReduceOptClicked();
    void onRunTimeSelected();

    Preset preset = USER_DEFINED;
    bool reduceOpt = false;
    bool hasModel = false;
    std::string modelName;
    // A ChoiceList holds its entries and the index of the selected one; a negative index means
    // that nothing is selected.
    ChoiceList optimizeFor, runTime, models, frames, parameters;
};

// Follows settings made elsewhere: the reduce-optimization flag is repeated here as reduceOpt and
// arrives through onReduceOptChanged(), and the link configuration type comes in the same way.
class CAdvancedPage : public ToolSettingsPage {
public:
    CAdvancedPage();
    bool initPage() override;
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration* configuration) override;
    bool validate() override { return true; }
    void onReduceOptChanged(bool on) override;
    void onLinkConfigChanged(const std::string& type) override;
    bool updateInfoText() override;
    void onRegVarClicked();
    void onRegVarSelected();
    // Takes a control id, not an index: 1758, 1759 or 1760 for on, off and tied.
    void onPadBranchClicked(int id);

    bool regvarPresent = false, regvarBoolean = true, reduceOpt = false;
    // genPrintf starts out true, unlike the two flags beside it, so a page that has not been
    // loaded yet shows it as set.
    bool regvar = false, genPrintf = true, modSect = false;
    // The choice is spread over three flags instead of one index, so code that sets one has to
    // take care of the other two.
    bool padOn = false, padOff = false, padTied = false;
    bool cacheFlag = false;
    std::string cacheText;
    ChoiceList regvarList, charType, bfPack;

private:
    void applyRegVarEnabling();
};

class LibrarianPage : public ToolSettingsPage {
public:
    LibrarianPage() : ToolSettingsPage(PAGE_LIBRARIAN, "Librarian") {}
    bool initPage() override { return initWithUpdate(); }
    bool loadOptions(Configuration* configuration) override;
    bool storeOptions(Configuration* configuration) override;
    bool validate() override { return true; }
    void onOutputFileKillFocus();
    // The configuration's name, a separator, the project name and ".lib".
    static std::string defaultFileName(const std::string& configuration, const std::string& projectName);

    std::string outputFile;
    std::string configurationName;
};
