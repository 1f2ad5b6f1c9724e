/*
 * Moves the compiler and librarian options between a Configuration and the fields of the settings
 * pages. loadOptions fills the fields and calls show, while handlers that depend on what the user
 * entered call gather first, so a field set in code must be shown before the next gather or it is
 * lost. Some options affect several pages, and such changes travel through the ToolSettings
 * dialog, whose pointer can be null and is tested before use. Options that a configuration may
 * lack are looked up with hasOption, and the controls belonging to them are hidden. Several stored
 * spellings are mapped to a fixed set of choices on loading and written back in one form.
 */
#include "cpages.h"

#include <algorithm>

#include "assemblerpage.h"
#include "configuration.h"
#include "listdialogs.h"
#include "option.h"
#include "project.h"
#include "uitoolkit.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xcpuregistry.h"
#include "xupath.h"
#include "xustring.h"

namespace {
bool optionOn(const Configuration* c, const char* tool, const char* key) {
    // Starts at 0 so that an option the call leaves unread counts as off.
    int n = 0;
    c->getOptionInt(tool, key, n);
    return n != 0;
}
std::string capitalized(std::string s) { return XuString::capitalize(s); }
}  // namespace

// ---------------------------------------------------------------------------
// Listing Files

void ListingPage::enableDependents() {
    enableControl(IDC_LIS_LISTINC, cListing);
    enableControl(IDC_LIS_EXPMAC, cListing);
}

bool ListingPage::loadOptions(Configuration* c) {
    withIncludes = optionOn(c, "Compiler", "listinc");
    cListing = optionOn(c, "Compiler", "list");
    asmListing = optionOn(c, "Compiler", "keeplst");
    asmSource = optionOn(c, "Compiler", "keepasm");
    expandMacros = optionOn(c, "Compiler", "expmac");
    enableDependents();
    show();
    return true;
}

bool ListingPage::storeOptions(Configuration* c) {
    gather();
    c->setOptionInt("Compiler", "list", cListing);
    c->setOptionInt("Compiler", "keeplst", asmListing);
    c->setOptionInt("Compiler", "keepasm", asmSource);
    // Without a C listing its two additions are stored as off, even if their boxes were still
    // ticked. The show at the end makes the page agree with what was written.
    if (!cListing) withIncludes = expandMacros = false;
    c->setOptionInt("Compiler", "listinc", withIncludes);
    c->setOptionInt("Compiler", "expmac", expandMacros);
    show();
    return true;
}

void ListingPage::onCListingClicked() {
    gather();
    enableDependents();
    show();
}

void ListingPage::onAsmListingClicked() {
    gather();
    // The gathered state is passed on so that the other page with this check box can follow;
    // onAsmListingChanged is the receiving side and does not broadcast again, which would send the
    // notice round in circles.
    if (getToolSettings()) getToolSettings()->broadcastAsmListingChanged(asmListing);
    show();
}

void ListingPage::onAsmListingChanged(bool on) {
    gather();
    asmListing = on;
    show();
}

void ListingPage::onAsmSourceRequired(bool on) {
    gather();
    // Only ever switches the option on. When the requirement ends the box keeps its state, since
    // the user may want the assembler source anyway.
    if (on) asmSource = true;
    show();
}

// ---------------------------------------------------------------------------
// Deprecated

bool CDeprecatedPage::loadOptions(Configuration* c) {
    // The check box has the opposite sense of the option: "promote" off means the box is ticked.
    // Without the option the box is cleared and hidden.
    const bool promote = c->hasOption("Compiler", "promote");
    disablePromotions = promote && !optionOn(c, "Compiler", "promote");
    showControl(IDC_DEP_PROMOTE, promote);
    const bool constant = c->hasOption("Compiler", "const");
    // Any text other than "RAM" in any letter case, even an empty one, counts as ROM, and
    // storeOptions then writes it as "ROM".
    constInRom = constant && !XuString::equalsNoCase(c->optionText("Compiler", "const"), "RAM");
    showControl(IDC_DEP_CONST, constant);
    show();
    return true;
}

bool CDeprecatedPage::storeOptions(Configuration* c) {
    gather();
    if (c->hasOption("Compiler", "promote")) c->setOptionBool("Compiler", "promote", !disablePromotions);
    if (c->hasOption("Compiler", "const")) c->setOption("Compiler", "const", constInRom ? "ROM" : "RAM");
    show();
    return true;
}

// ---------------------------------------------------------------------------
// Preprocessor

bool PreprocessPage::loadOptions(Configuration* c) {
    // Both separators are accepted on reading, and empty entries are dropped. "A;B,,C" becomes A,
    // B, C and is stored again as "A,B,C"; the include lists are joined with semicolons instead.
    defines = splitList(c->optionText("Compiler", "define"), ",;");
    standardIncludes = splitList(c->optionText("Compiler", "stdinc"), ",;");
    userIncludes = splitList(c->optionText("Compiler", "usrinc"), ",;");
    show();
    return true;
}

bool PreprocessPage::storeOptions(Configuration* c) {
    c->setOption("Compiler", "define", XuString::join(defines, ","));
    c->setOption("Compiler", "stdinc", XuString::join(standardIncludes, ";"));
    c->setOption("Compiler", "usrinc", XuString::join(userIncludes, ";"));
    return true;
}

std::string PreprocessPage::getDefinesText() const { return XuString::join(defines, ","); }

void PreprocessPage::setDefinesText(const std::string& text) {
    // Splits at commas only, matching the text that getDefinesText builds, so define changes can
    // be made on the text and handed back here.
    defines = splitList(text, ",");
    show();
}

// The configuration on screen is changed through the page's own list, and the other working copies
// through their stored option. Each part leaves the other's data alone, so both are needed for all
// configurations to follow the new CPU.
void PreprocessPage::onCpuChanged(const std::string& oldCpu, const std::string& newCpu) {
    std::string text = getDefinesText();
    replaceCpuDefines(text, oldCpu, newCpu, 1);
    setDefinesText(text);
    ToolSettings* dialog = getToolSettings();
    if (!dialog) return;
    std::vector<std::string> names;
    dialog->getConfigurationNames(names);
    for (const std::string& name : names) {
        Configuration* copy = dialog->getToolList(name);
        // The current configuration is skipped because its defines live in the page and reach the
        // copy through storeOptions.
        if (!copy || name == dialog->currentName) continue;
        std::string other;
        // A copy without the option is left without it.
        if (copy->getOption("Compiler", "define", other)) {
            replaceCpuDefines(other, oldCpu, newCpu, 1);
            copy->setOption("Compiler", "define", other);
        }
    }
}

void PreprocessPage::onDefineNotice(const std::string& name, bool add) {
    std::string text = getDefinesText();
    // The name serves both as the define to look for and as the text to put in its place, so an
    // existing entry is replaced rather than repeated.
    if (add) replaceOrAddDefine(text, name, name, 1);
    else removeDefine(text, name, 1);
    setDefinesText(text);
}

void PreprocessPage::onEditDefines() {
    ListBoxEditorDlg dialog(owner, "Add/Remove C Defines", "C Defines");
    dialog.items = defines;
    if (dialog.doModal() == IDOK) defines = dialog.items;
    show();
}

// Works on whichever list is passed in and changes it only on OK. A project is required because
// its directory is both where browsing starts and the base of the entries.
void PreprocessPage::editIncludes(std::vector<std::string>& list, const char* caption, const char* title) {
    Project* project = settingsActiveProject();
    if (!project) return;
    DirLbDlg dialog(nullptr, caption, title, "", "");
    dialog.items = list;
    dialog.browseFolder = project->getDirectory(true);
    dialog.baseDirectory = dialog.browseFolder;
    if (dialog.doModal() == IDOK) list = dialog.items;
    show();
}

void PreprocessPage::onEditStandardIncludes() {
    editIncludes(standardIncludes, "Select standard include directory:", "Standard Include Directories");
}

void PreprocessPage::onEditUserIncludes() {
    editIncludes(userIncludes, "Select user include directory:", "User Include Directories");
}

// ---------------------------------------------------------------------------
// Code Generation

CodeGenPage::CodeGenPage() : ToolSettingsPage(PAGE_CODEGEN, "C::Code Generation") {
    optimizeFor.entries = {"Size", "Speed"};
    runTime.entries = {"Single Threaded", "Multi Threaded"};
    // Sorting is switched on before the entries are added. The other two lists are assigned
    // directly and keep the order given here.
    models.sorted = frames.sorted = parameters.sorted = true;
    for (const char* e : {"Small", "Large"}) models.add(e);
    for (const char* e : {"Static", "Dynamic"}) frames.add(e);
    for (const char* e : {"Memory", "Register"}) parameters.add(e);
}

bool CodeGenPage::loadOptions(Configuration* c) {
    if (c->hasOption("Compiler", "model")) {
        // Has to be set before fillMemoryModels, which returns at once while it is false.
        hasModel = true;
        modelName = c->optionText("Compiler", "model");
        if (!modelName.empty()) {
            // The list is filled for the CPU first, since the stored name can only be selected
            // among the models that CPU offers. A prefix is enough, so "s" becomes "S" and finds
            // "Small".
            if (getToolSettings()) fillMemoryModels(getToolSettings()->cpuName);
            models.selectPrefix(capitalized(modelName));
        } else if (!models.entries.empty()) {
            models.selected = 0;
        }
    } else {
        showControl(IDC_CG_MODEL_LABEL, false);
        showControl(IDC_CG_MODEL, false);
        hasModel = false;
    }
    if (c->hasOption("Compiler", "optlink")) {
        // "optlink" on stands for static frames and off for dynamic ones; storeOptions uses the
        // same mapping.
        frames.selectPrefix(c->optionBool("Compiler", "optlink") ? "Static" : "Dynamic");
    } else {
        for (int id : {IDC_CG_FRAMES_LABEL, IDC_CG_FRAMES, IDC_CG_OPTION_FRAME}) showControl(id, false);
    }
    if (c->hasOption("Compiler", "optspeed")) {
        optimizeFor.selectPrefix(c->optionBool("Compiler", "optspeed") ? "Speed" : "Size");
    } else {
        showControl(IDC_CG_OPTSPEED_LABEL, false);
        showControl(IDC_CG_OPTSPEED, false);
    }
    updateParameterPassing(c);
    updateRunTimeLibrary(c);
    reduceOpt = c->optionBool("Compiler", "reduceopt");
    if (c->hasOption("Compiler", "codegen")) {
        const std::string text = c->optionText("Compiler", "codegen");
        // Text that matches none of the three presets is treated as user defined, which leaves the
        // single options as they were loaded.
        preset = XuString::equalsNoCase(text, "Safest")       ? SAFEST
                 : XuString::equalsNoCase(text, "Smallest")   ? SMALLEST
                 : XuString::equalsNoCase(text, "SmallDebug") ? SMALL_DEBUG
                                                              : USER_DEFINED;
        enableControl(IDC_CG_PRESET_FRAME, true);
        for (int id : {IDC_CG_SAFEST, IDC_CG_SMALLDEBUG, IDC_CG_SMALLEST, IDC_CG_USER}) showControl(id, true);
        // applyPreset starts with gather, so the values just loaded must be in the controls by
        // then or the old control states would replace them.
        show();
        applyPreset();
    } else {
        enableControl(IDC_CG_PRESET_FRAME, false);
        for (int id : {IDC_CG_SAFEST, IDC_CG_SMALLDEBUG, IDC_CG_SMALLEST, IDC_CG_USER}) showControl(id, false);
    }
    show();
    return true;
}

void CodeGenPage::onPresetClicked(Preset chosen) {
    gather();
    preset = chosen;
    show();
    applyPreset();
}

// Sets the options a preset stands for and locks the option frame unless the choice is user
// defined. Switching to user defined changes no value, so the settings of the last preset become
// the starting point for editing.
void CodeGenPage::applyPreset() {
    gather();
    // Read after gather, so it is the state the user last saw and not an outdated field.
    const bool before = reduceOpt;
    // The option frame and everything inside it.
    const int framed[] = {IDC_CG_OPTION_FRAME,  IDC_CG_OPTSPEED_LABEL, IDC_CG_OPTSPEED,     IDC_CG_REDUCEOPT,
                          IDC_CG_RUNTIME_LABEL, IDC_CG_RUNTIME,        IDC_CG_MODEL_LABEL,  IDC_CG_MODEL,
                          IDC_CG_FRAMES_LABEL,  IDC_CG_FRAMES,         IDC_CG_PARAMS_LABEL, IDC_CG_PARAMS};
    const bool user = preset == USER_DEFINED;
    for (int id : framed) enableControl(id, user);
    switch (preset) {
        case SAFEST:
            reduceOpt = true;
            // selectIfPresent is used because the models listed depend on the CPU and may not
            // include this one.
            if (hasModel) models.selectIfPresent("Large");
            frames.selectIfPresent("Dynamic");
            parameters.selectIfPresent("Memory");
            break;
        case SMALL_DEBUG:
            reduceOpt = true;
            if (hasModel) models.selectIfPresent("Small");
            frames.selectIfPresent("Static");
            parameters.selectIfPresent("Memory");
            break;
        case SMALLEST:
            reduceOpt = false;
            if (hasModel) models.selectIfPresent("Small");
            frames.selectIfPresent("Static");
            parameters.selectIfPresent("Register");
            break;
        case USER_DEFINED: break;
    }
    show();
    // Reported only when the value really changed: CAdvancedPage::onReduceOptChanged saves its
    // current choice each time it is told "on", so a repeat would save the already cleared one.
    // The show before it is needed because onReduceOptClicked gathers again.
    if (reduceOpt != before) onReduceOptClicked();
}

void CodeGenPage::onReduceOptClicked() {
    gather();
    if (getToolSettings()) getToolSettings()->broadcastReduceOpt(reduceOpt);
}

// Falls back to the first entry when nothing is selected, and returns false without touching text
// when the list is empty.
bool CodeGenPage::getMemoryModelText(std::string& text) const {
    if (models.entries.empty()) return false;
    text = models.selected >= 0 ? models.text() : models.entries.front();
    return true;
}

// Replaces the entries with the models of the given CPU but selects none, so callers select
// afterwards. For an unknown CPU or one without models the controls are hidden and the old entries
// stay.
void CodeGenPage::fillMemoryModels(const std::string& cpuName) {
    if (!hasModel) return;
    CoreRef core;
    XCpu* cpu = core->getCpuRegistry()->getCpu(cpuName);
    std::vector<int> ids;
    if (cpu && cpu->getMemoryModelNames(ids) && !ids.empty()) {
        models.clear();
        for (int id : ids) {
            XCpuMemoryModel model;
            if (cpu->getMemoryModel(id, model)) models.add(capitalized(model.getName()));
        }
        showControl(IDC_CG_MODEL_LABEL, true);
        showControl(IDC_CG_MODEL, true);
    } else {
        showControl(IDC_CG_MODEL_LABEL, false);
        showControl(IDC_CG_MODEL, false);
    }
}

// The model must be read before fillMemoryModels clears the list. It is also kept in modelName, so
// it survives a CPU without models: from "Large" to such a CPU the list is hidden, and on the next
// CPU with models "Large" is looked up again.
void CodeGenPage::onCpuChanged(const std::string&, const std::string& newCpu) {
    gather();
    std::string text = isShown(IDC_CG_MODEL) ? models.text() : "";
    if (text.empty()) text = modelName;
    modelName = text;
    fillMemoryModels(newCpu);
    models.selectPrefix(text);
    show();
    if (Configuration* copy = getToolSettings() ? getToolSettings()->getCurrentToolList() : nullptr)
        updateParameterPassing(copy);
}

void CodeGenPage::updateParameterPassing(Configuration* c) {
    bool shown = true;
    if (!c->hasOption("Compiler", "fastcall")) {
        shown = false;
    } else if (c->hasOption("Assembler", "revaa") && c->optionBool("Assembler", "revaa")) {
        shown = false;
    } else {
        // Without "revaa" the stored value is shown too.
        parameters.selectPrefix(c->optionBool("Compiler", "fastcall") ? "Register" : "Memory");
    }
    showControl(IDC_CG_PARAMS_LABEL, shown);
    showControl(IDC_CG_PARAMS, shown);
    show();
}

// The run time choice can be changed in a static library project or when the linker uses the C run
// time. The define, however, is requested only when the C run time is in use and the multithreaded
// library is chosen.
void CodeGenPage::updateRunTimeLibrary(Configuration* c) {
    if (!c->hasOption("Compiler", "multithread")) {
        showControl(IDC_CG_RUNTIME_LABEL, false);
        showControl(IDC_CG_RUNTIME, false);
        return;
    }
    const bool crun = c->optionBool("Linker", "usecrun");
    const bool multi = c->optionBool("Compiler", "multithread");
    runTime.selectPrefix(multi ? "Multi Threaded" : "Single Threaded");
    const bool library = getToolSettings() && getToolSettings()->isStaticLibraryProject();
    enableControl(IDC_CG_RUNTIME, library || crun);
    requestMultiThreadDefine(crun && multi);
}

// Takes the new state from the argument instead of reading "usecrun" from the working copy, which
// may not hold it yet.
void CodeGenPage::onUseCRuntimeChanged(bool on) {
    const bool library = getToolSettings() && getToolSettings()->isStaticLibraryProject();
    enableControl(IDC_CG_RUNTIME, library || on);
    Configuration* copy = getToolSettings() ? getToolSettings()->getCurrentToolList() : nullptr;
    if (copy && copy->hasOption("Compiler", "multithread"))
        requestMultiThreadDefine(on && XuString::equalsNoCase(runTime.text(), "Multi Threaded"));
    show();
}

void CodeGenPage::onRunTimeSelected() {
    gather();
    Configuration* copy = getToolSettings() ? getToolSettings()->getCurrentToolList() : nullptr;
    // Here the linker option is read from the working copy, because only the run time selection
    // has changed.
    if (copy && copy->hasOption("Compiler", "multithread"))
        requestMultiThreadDefine(XuString::equalsNoCase(runTime.text(), "Multi Threaded") &&
                                 copy->optionBool("Linker", "usecrun"));
}

void CodeGenPage::requestMultiThreadDefine(bool on) {
    if (getToolSettings()) getToolSettings()->setMultiThreadDefine(on);
}

// Edits the caller's define text in place. Adding goes through replaceOrAddDefine, so asking twice
// does not list the define twice.
void CodeGenPage::updateMultiThreadDefine(std::string& defines, bool on) {
    if (on) replaceOrAddDefine(defines, "_MULTI_THREAD", "_MULTI_THREAD", 0);
    else removeDefine(defines, "_MULTI_THREAD", 0);
}

bool CodeGenPage::storeOptions(Configuration* c) {
    gather();
    c->setOptionBool("Compiler", "reduceopt", reduceOpt);
    if (c->hasOption("Compiler", "model")) {
        // A stored short form ("S") that still names the chosen model stays
        // as it is: rewriting it would count as a change that asks for a
        // rebuild although nothing was chosen.
        const std::string stored = c->optionText("Compiler", "model");
        // The test for a selection keeps "nothing selected" from counting as a match with "nothing
        // found". A stored "S" with "Small" selected is a match and stays; with "Large" selected,
        // "Large" is written.
        const bool same =
            !stored.empty() && models.selected >= 0 && models.findPrefix(capitalized(stored)) == models.selected;
        if (!same) c->setOption("Compiler", "model", models.text());
    }
    if (c->hasOption("Compiler", "optlink"))
        c->setOptionBool("Compiler", "optlink", XuString::equalsNoCase(frames.text(), "Static"));
    if (c->hasOption("Compiler", "optspeed"))
        c->setOptionBool("Compiler", "optspeed", XuString::equalsNoCase(optimizeFor.text(), "Speed"));
    if (c->hasOption("Compiler", "fastcall"))
        c->setOptionBool("Compiler", "fastcall", XuString::equalsNoCase(parameters.text(), "Register"));
    if (c->hasOption("Compiler", "multithread"))
        c->setOptionBool("Compiler", "multithread", XuString::equalsNoCase(runTime.text(), "Multi Threaded"));
    if (c->hasOption("Compiler", "codegen"))
        c->setOption("Compiler", "codegen",
                     preset == SAFEST        ? "Safest"
                     : preset == SMALLEST    ? "Smallest"
                     : preset == SMALL_DEBUG ? "SmallDebug"
                                             : "UserDefined");
    show();
    return true;
}

// ---------------------------------------------------------------------------
// Advanced

CAdvancedPage::CAdvancedPage() : ToolSettingsPage(PAGE_CADVANCED, "C::Advanced") {
    charType.sorted = bfPack.sorted = true;
    for (const char* e : {"Signed", "Unsigned"}) charType.add(e);
}

// The lists are filled before loadOptions because it selects in them by text. Without a working
// copy there is nothing to load and the page reports failure.
bool CAdvancedPage::initPage() {
    Configuration* copy = getToolSettings() ? getToolSettings()->getCurrentToolList() : nullptr;
    if (!copy) return false;
    regvarList.clear();
    // The order matters: loadOptions and onReduceOptChanged use index 0 as "Off" and index 1 as
    // "Normal", the fallback.
    regvarList.entries = {"Off", "Normal", "Aggressive"};
    bfPack.clear();
    bfPack.add("Most Compact");
    bfPack.add("Backward Compatible");
    {
        CoreRef core;
        // "Normal" packing is offered for family number 0 only.
        if (core->getCpuRegistry()->getFamilyNumber() == 0) bfPack.add("Normal");
    }
    loadOptions(copy);
    show();
    return true;
}

bool CAdvancedPage::loadOptions(Configuration* c) {
    // Covers a call made before initPage has filled the list.
    if (regvarList.entries.empty()) regvarList.entries = {"Off", "Normal", "Aggressive"};
    regvarPresent = c->hasOption("Compiler", "regvar");
    // The option comes in two forms. A boolean one uses the check box, any other type uses the
    // three-way list, and only the matching control is shown.
    if (regvarPresent) regvarBoolean = c->getOptionType("Compiler", "regvar") == OPTION_BOOLEAN;
    if (regvarPresent && regvarBoolean) {
        regvar = optionOn(c, "Compiler", "regvar");
    } else if (regvarPresent) {
        std::string text = c->optionText("Compiler", "regvar");
        // Truth values can also occur in the text form: "true" selects "Normal" and "false"
        // selects "Off". Other text not in the list selects "Normal" as well.
        if (XuString::equalsNoCase(text, "true")) text = "Normal";
        else if (XuString::equalsNoCase(text, "false")) text = "Off";
        const int at = regvarList.findExact(text);
        regvarList.selected = at >= 0 ? at : 1;
    } else {
        regvar = false;
    }
    showControl(IDC_ADV_REGVAR_CHECK, regvarPresent && regvarBoolean);
    showControl(IDC_ADV_REGVAR_LABEL, regvarPresent && !regvarBoolean);
    showControl(IDC_ADV_REGVAR, regvarPresent && !regvarBoolean);
    cacheFlag = c->optionBool("Compiler", "regvarcache");
    cacheText = c->optionText("Compiler", "regvarcache");
    reduceOpt = c->optionBool("Compiler", "reduceopt");
    if (c->hasOption("Compiler", "genprintf")) genPrintf = optionOn(c, "Compiler", "genprintf");
    else showControl(IDC_ADV_GENPRINTF, false);
    if (c->hasOption("Compiler", "modsect")) modSect = optionOn(c, "Compiler", "modsect");
    else showControl(IDC_ADV_MODSECT, false);
    const bool chars = c->hasOption("Compiler", "chartype");
    if (chars) {
        const std::string text = c->optionText("Compiler", "chartype");
        charType.selected = 0;
        // Only the first letter counts, in either case, so "u" and "Unsigned" both select
        // "Unsigned". Empty or unknown text keeps the first entry. storeOptions writes back just
        // that letter.
        for (std::size_t i = 0; i < charType.entries.size() && !text.empty(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[0])) ==
                std::tolower(static_cast<unsigned char>(charType.entries[i][0])))
                charType.selected = int(i);
    }
    showControl(IDC_ADV_CHARTYPE_LABEL, chars);
    showControl(IDC_ADV_CHARTYPE, chars);
    const bool packing = c->hasOption("Compiler", "bfpack");
    if (packing) {
        const std::string text = c->optionText("Compiler", "bfpack");
        const char* entry = text == "tight"        ? "Most Compact"
                            : text == "compatible" ? "Backward Compatible"
                            : text == "normal"     ? "Normal"
                                                   : "";
        // Unknown text, or "normal" when the list does not offer it, falls back to the first
        // entry.
        const int at = *entry ? bfPack.findExact(entry) : -1;
        bfPack.selected = at >= 0 ? at : (bfPack.entries.empty() ? -1 : 0);
    }
    showControl(IDC_ADV_BFPACK_LABEL, packing);
    showControl(IDC_ADV_BFPACK, packing);
    const bool pad = c->hasOption("Compiler", "padbranch");
    if (pad) {
        const std::string text = c->optionText("Compiler", "padbranch");
        // Exactly one of the three states ends up set: "CCODE" is tied, "On" is on, and anything
        // else counts as off.
        padTied = XuString::equalsNoCase(text, "CCODE");
        padOn = !padTied && XuString::equalsNoCase(text, "On");
        padOff = !padTied && !padOn;
    }
    for (int id : {IDC_ADV_PADBRANCH_FRAME, IDC_ADV_PAD_ON, IDC_ADV_PAD_OFF, IDC_ADV_PAD_TIED}) {
        showControl(id, pad);
        enableControl(id, pad);
    }
    applyRegVarEnabling();
    show();
    return true;
}

void CAdvancedPage::applyRegVarEnabling() {
    if (!regvarPresent) return;
    if (regvarBoolean) {
        enableControl(IDC_ADV_REGVAR_CHECK, !reduceOpt);
    } else {
        enableControl(IDC_ADV_REGVAR, !reduceOpt);
        enableControl(IDC_ADV_REGVAR_LABEL, !reduceOpt);
    }
}

// Reducing optimization forces register variables off and remembers the choice for later. With
// "Aggressive" selected, "on" saves that text and selects "Off"; the following "off" finds it
// again at index 2. A saved text that is not in the list gives "Normal".
void CAdvancedPage::onReduceOptChanged(bool on) {
    gather();
    reduceOpt = on;
    if (regvarPresent) {
        if (regvarBoolean) {
            if (on) {
                cacheFlag = regvar;
                regvar = false;
            } else {
                regvar = cacheFlag;
            }
        } else if (on) {
            cacheText = regvarList.text();
            regvarList.selected = 0;
        } else {
            const int at = regvarList.findExact(cacheText);
            regvarList.selected = at >= 0 ? at : 1;
        }
    }
    applyRegVarEnabling();
    show();
}

void CAdvancedPage::onLinkConfigChanged(const std::string& type) {
    gather();
    const bool copyToRam = XuString::equalsNoCase(type, "CopyToRam");
    // Copying to RAM rules out this option, so it is cleared as well as disabled. Another link
    // type enables the box again but does not bring the earlier tick back.
    if (copyToRam) modSect = false;
    enableControl(IDC_ADV_MODSECT, !copyToRam);
    show();
}

bool CAdvancedPage::updateInfoText() {
    if (reduceOpt) showReduceOptNotice();
    else setInfoText("");
    return true;
}

void CAdvancedPage::onRegVarClicked() {
    gather();
    // The user's own choice becomes the saved one, so a later return from reduced optimization
    // restores it; onRegVarSelected does the same for the list.
    cacheFlag = regvar;
}

void CAdvancedPage::onRegVarSelected() {
    gather();
    cacheText = regvarList.text();
}

void CAdvancedPage::onPadBranchClicked(int id) {
    gather();
    // The three flags are set together from one id, which keeps them exclusive whatever gather
    // read from the buttons.
    padOn = id == IDC_ADV_PAD_ON;
    padOff = id == IDC_ADV_PAD_OFF;
    padTied = id == IDC_ADV_PAD_TIED;
    show();
}

bool CAdvancedPage::storeOptions(Configuration* c) {
    gather();
    if (regvarPresent) {
        if (regvarBoolean) {
            c->setOptionInt("Compiler", "regvar", regvar);
            c->setOptionBool("Compiler", "regvarcache", cacheFlag);
        } else {
            c->setOption("Compiler", "regvar", regvarList.text());
            // The cache holds a choice of the list ("Aggressive"), which a
            // truth-valued option would turn into "true" and lose.
            if (Option* cache = c->findOption("Compiler", "regvarcache"))
                if (cache->getType() == OPTION_BOOLEAN) cache->setType(OPTION_STRING);
            c->setOption("Compiler", "regvarcache", cacheText);
        }
    }
    c->setOptionInt("Compiler", "genprintf", genPrintf);
    if (c->hasOption("Compiler", "modsect")) c->setOptionInt("Compiler", "modsect", modSect);
    if (c->hasOption("Compiler", "chartype")) c->setOption("Compiler", "chartype", charType.text().substr(0, 1));
    if (c->hasOption("Compiler", "bfpack")) {
        const std::string text = bfPack.text();
        // Anything other than the two named entries, including an empty selection, is stored as
        // "compatible".
        c->setOption("Compiler", "bfpack",
                     XuString::equalsNoCase(text, "Most Compact") ? "tight"
                     : XuString::equalsNoCase(text, "Normal")     ? "normal"
                                                                  : "compatible");
    }
    if (c->hasOption("Compiler", "padbranch"))
        c->setOption("Compiler", "padbranch", padOff ? "Off" : padOn ? "On" : padTied ? "CCODE" : "Off");
    show();
    return true;
}

// ---------------------------------------------------------------------------
// Librarian

std::string LibrarianPage::defaultFileName(const std::string& configuration, const std::string& projectName) {
    std::string name = configuration;
    XuPath::addTrailingSeparator(name);
    return name + projectName + ".lib";
}

bool LibrarianPage::loadOptions(Configuration* c) {
    outputFile = c->optionText("Librarian", "outfile");
    // Kept because onOutputFileKillFocus needs the name for the default file and is given no
    // configuration.
    configurationName = c->getName();
    std::string absolute;
    // The page shows the full path while the option holds a relative one. If the conversion fails,
    // the stored text is shown unchanged.
    if (Project* project = settingsActiveProject())
        if (XuPath::makeAbsolute(outputFile, project->getDirectory(true), absolute)) outputFile = absolute;
    show();
    return true;
}

void LibrarianPage::onOutputFileKillFocus() {
    Project* project = settingsActiveProject();
    if (!project) return;
    gather();
    std::string absolute;
    if (!outputFile.empty() && XuPath::makeAbsolute(outputFile, project->getDirectory(true), absolute))
        outputFile = absolute;
    // An emptied field gets the default name. This comes after the conversion above, so the
    // default appears as a relative path.
    if (outputFile.empty()) outputFile = defaultFileName(configurationName, project->getName());
    show();
}

bool LibrarianPage::storeOptions(Configuration* c) {
    gather();
    Project* project = settingsActiveProject();
    // Repeats the default for a field that is still empty, as storing may happen without the edit
    // losing the focus.
    if (outputFile.empty() && project) outputFile = defaultFileName(c->getName(), project->getName());
    std::string text = outputFile;
    // The path is made relative to the project directory before it is written. The stored text is
    // passed along so that a path meaning the same file need not be written in a new spelling.
    // Without a project there is no base, and the text is stored as entered.
    if (project)
        text = keepEquivalentPath(c->optionText("Librarian", "outfile"),
                                  XuPath::makeRelative(text, project->getDirectory(true)), project->getDirectory(true));
    c->setOption("Librarian", "outfile", text);
    return true;
}
