/*
 * Moves linker output and object/library settings between a Configuration's options and the
 * controls of two dialog pages. On each page initPage takes the dialog's current configuration,
 * loadOptions fills the fields and storeOptions writes them back. In between, the event handlers
 * call gather() before they read or change fields, then refresh the enabled state of dependent
 * controls. Both pages keep a createNew flag that overrides the finer enabling rules: while it is
 * false, the controls stay grey. Choices that concern other pages go out as broadcasts through the
 * ToolSettings dialog.
 */
#include "linkoutputpages.h"

#include "assemblerpage.h"
#include "configuration.h"
#include "listdialogs.h"
#include "norbdata.h"
#include "optionvalues.h"
#include "project.h"
#include "uitoolkit.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xupath.h"
#include "xustring.h"

namespace {

const char* const kLinker = "Linker";
// Switched as a whole by onCreateNewLinkFileChanged. A control added to the page has to be listed
// here too, or it stays usable while an existing command file is in use.
const int kOutputFrameControls[] = {IDC_OUT_FRAME,        IDC_OUT_FILE,   IDC_OUT_MAP,     IDC_OUT_SORT_NAME,
                                    IDC_OUT_SORT_ADDRESS, IDC_OUT_RELIST, IDC_OUT_FORMATS, IDC_OUT_PADHEX,
                                    IDC_OUT_HEXLEN_LABEL, IDC_OUT_HEXLEN};
const int kObjectsControls[] = {IDC_OBJ_FRAME,    IDC_OBJ_EDIT,         IDC_OBJ_STARTUP_GROUP, IDC_OBJ_STANDARD,
                                IDC_OBJ_INCLUDED, IDC_OBJ_STARTUP_CMDS, IDC_OBJ_LIBS_GROUP,    IDC_OBJ_CRUNTIME,
                                IDC_OBJ_FPLIB,    IDC_OBJ_NORB,         IDC_OBJ_REGION};

}  // namespace

// ------------------------------------------------------------------ output

LinkOutputPage::LinkOutputPage() : ToolSettingsPage(PAGE_LINK_OUTPUT, "Linker::Output") {
    hexLength.entries = {"16", "32", "64", "128"};
    for (const auto& [name, keyword] : formatKeywordMap()) formatRows.push_back({name, keyword, false});
}

// Gives a path without an extension, or an empty text when no project is active. With the project
// "app" in C:\work and the configuration "Debug" the result is C:\work\Debug\app.
std::string LinkOutputPage::defaultOutputPath(const std::string& configuration) {
    Project* project = settingsActiveProject();
    if (!project) return "";
    std::string path = project->getDirectory(true);
    XuPath::addTrailingSeparator(path);
    path += configuration;
    XuPath::addTrailingSeparator(path);
    return path + project->getName();
}

// The ticks are cleared first because checkFormatsFromText only sets them, so a second call would
// otherwise keep formats from the configuration shown before. Fails when there is no dialog or no
// current configuration.
bool LinkOutputPage::initPage() {
    ToolSettings* dialog = getToolSettings();
    Configuration* c = dialog ? dialog->getCurrentToolList() : nullptr;
    if (!c) return false;
    for (Format& row : formatRows) row.checked = false;
    loadOptions(c);
    checkFormatsFromText();
    updateControls();
    show();
    return true;
}

bool LinkOutputPage::loadOptions(Configuration* c) {
    c->getOptionInt(kLinker, "map", map);
    // Any stored text other than "ADDRESS", an empty one included, means sorting by name, so
    // exactly one of the two flags is set.
    const bool byAddress = XuString::compareNoCase(c->optionText(kLinker, "sort"), "ADDRESS") == 0;
    sortByAddress = byAddress ? 1 : 0;
    sortByName = byAddress ? 0 : 1;
    c->getOptionInt(kLinker, "relist", relist);
    c->getOptionInt(kLinker, "padhex", padHex);
    int length = 0;
    c->getOptionInt(kLinker, "maxhexlen", length);
    // Only the listed lengths can be shown: a stored 48 is not found and falls back to 64. The
    // index must not stay negative.
    hexLength.selected = hexLength.findExact(XuString::fromInt(length));
    if (hexLength.selected < 0) hexLength.selected = hexLength.findExact("64");
    if (hexLength.selected < 0) hexLength.selected = 0;
    formats = c->optionText(kLinker, "exeform");
    std::string file = c->optionText(kLinker, "of");
    if (settingsActiveProject()) {
        // An empty option is replaced by the default path before the conversion. If makeAbsolute
        // fails, the text stays as it was stored.
        if (file.empty()) file = defaultOutputPath(c->getName());
        std::string absolute;
        if (XuPath::makeAbsolute(file, settingsActiveProject()->getDirectory(true), absolute)) file = absolute;
    }
    outputFile = XuString::trimRight(file, "\\/");
    configName = c->getName();
    loaded = true;
    show();
    return true;
}

// Turns the stored text into ticks; loadOptions alone does not do this. A token may be the shown
// name or the keyword, in any case. The closing onFormatsChanged rebuilds the text from the ticks,
// so names become keywords, unknown tokens drop out and the order becomes that of formatRows.
void LinkOutputPage::checkFormatsFromText() {
    gather();
    for (const std::string& token : splitList(formats, ","))
        for (Format& row : formatRows)
            if (XuString::equalsNoCase(token, row.name) || XuString::equalsNoCase(token, row.keyword))
                row.checked = true;
    onFormatsChanged();
}

std::string LinkOutputPage::buildFormatText() const {
    std::vector<std::string> keywords;
    for (const Format& row : formatRows)
        if (row.checked) keywords.push_back(row.keyword);
    return XuString::join(keywords, ",");
}

// The text is rebuilt before the hex controls are updated, because they are enabled by searching
// it for a keyword.
void LinkOutputPage::onFormatsChanged() {
    gather();
    formats = buildFormatText();
    updateHexControls();
    show();
}

void LinkOutputPage::updateHexControls() {
    const bool on = createNew && formats.find("INTEL32") != std::string::npos;
    for (int id : {IDC_OUT_HEXLEN, IDC_OUT_PADHEX, IDC_OUT_HEXLEN_LABEL}) enableControl(id, on);
}

// The relist box needs three things at once: a generated command file, a map file and an assembly
// listing. The sort buttons need only the first two.
void LinkOutputPage::updateMapControls() {
    enableControl(IDC_OUT_SORT_NAME, createNew && map == 1);
    enableControl(IDC_OUT_SORT_ADDRESS, createNew && map == 1);
    enableControl(IDC_OUT_RELIST, createNew && map == 1 && asmListing);
}

void LinkOutputPage::updateControls() {
    updateMapControls();
    updateHexControls();
}

void LinkOutputPage::onMapClicked() {
    gather();
    updateMapControls();
    show();
}

// Only ticking is announced; clearing the box does not withdraw the request for assembly source.
void LinkOutputPage::onRelistClicked() {
    gather();
    if (relist == 1 && getToolSettings()) getToolSettings()->broadcastAsmSourceRequired(true);
    show();
}

void LinkOutputPage::onOutputFileKillFocus() {
    Project* project = settingsActiveProject();
    // Without loaded options configName is not set yet, and without a project there is no folder
    // to resolve against, so the text is left alone.
    if (!loaded || !project) return;
    gather();
    std::string text = outputFile;
    XuString::trimRight(text, ".\\");
    outputFile = text;
    std::string absolute;
    if (!text.empty() && XuPath::makeAbsolute(text, project->getDirectory(true), absolute)) outputFile = absolute;
    if (outputFile.empty()) outputFile = defaultOutputPath(configName);
    show();
}

bool LinkOutputPage::validate() {
    gather();
    if (!outputFile.empty()) outputFile = XuPath::directoryOf(outputFile) + XuPath::fileNameOf(outputFile);
    show();
    return true;
}

// Writes the page back, with the format text rebuilt from the ticks rather than taken from the
// field.
bool LinkOutputPage::storeOptions(Configuration* c) {
    gather();
    c->setOptionInt(kLinker, "map", map);
    c->setOption(kLinker, "sort", sortByAddress ? "ADDRESS" : "NAME");
    // Relisting depends on the map file, so 0 is stored without one. The field keeps its value,
    // and the tick survives switching the map off and on again.
    c->setOptionInt(kLinker, "relist", map == 1 ? relist : 0);
    c->setOptionInt(kLinker, "padhex", padHex);
    c->setOptionInt(kLinker, "maxhexlen", XuString::toInt(hexLength.text()));
    formats = buildFormatText();
    c->setOption(kLinker, "exeform", formats);
    Project* project = settingsActiveProject();
    std::string file = outputFile;
    if (file.empty() && project) file = defaultOutputPath(c->getName());
    if (project) {
        const std::string base = project->getDirectory(true);
        // The path is stored relative to the project folder: C:\work\Debug\app becomes Debug\app
        // for a project in C:\work. The text stored so far is an input as well, so it must be read
        // before setOption replaces it.
        file = keepEquivalentPath(c->optionText(kLinker, "of"), XuPath::makeRelative(file, base), base);
    }
    c->setOption(kLinker, "of", file);
    return true;
}

void LinkOutputPage::onCreateNewLinkFileChanged(bool on) {
    gather();
    // Set before updateControls, which tests it. The loop enables everything without regard to map
    // or formats, and updateControls then greys what does not apply.
    createNew = on;
    for (int id : kOutputFrameControls) enableControl(id, on);
    if (on) updateControls();
    show();
}

void LinkOutputPage::onAsmListingChanged(bool on) {
    gather();
    // Remembered so that a later click on the map box reaches the same decision in
    // updateMapControls.
    asmListing = on;
    enableControl(IDC_OUT_RELIST, createNew && map == 1 && on);
    show();
}

bool LinkOutputPage::updateInfoText() {
    if (!createNew) showLinkerFileNotice();
    else setInfoText("");
    return true;
}

// ----------------------------------------------------------------- objects

LinkObjectsLibsPage::LinkObjectsLibsPage() : ToolSettingsPage(PAGE_LINK_OBJECTS, "Linker::Objects and Libraries") {
    fpLib.entries = {"Real", "Dummy", "None"};
    fpLib.selected = 0;
}

bool LinkObjectsLibsPage::initPage() {
    ToolSettings* dialog = getToolSettings();
    Configuration* c = dialog ? dialog->getCurrentToolList() : nullptr;
    if (!c) return false;
    loadOptions(c);
    updateControls();
    show();
    return true;
}

void LinkObjectsLibsPage::announceUseCRuntime(bool on) {
    if (ToolSettings* dialog = getToolSettings()) dialog->broadcastUseCRuntime(on);
}

bool LinkObjectsLibsPage::loadOptions(Configuration* c) {
    c->getOptionInt(kLinker, "usecrun", useCRuntime);
    announceUseCRuntime(useCRuntime == 1);
    const std::string fplib = c->optionText(kLinker, "fplib");
    // An empty or unlisted name selects the first entry, "Real".
    if (fplib.empty() || !fpLib.selectIfPresent(fplib)) fpLib.selected = 0;
    // Both separators are accepted on reading, so "a.obj;b.lib" gives two entries; storeOptions
    // joins them with commas only.
    objLibMods = splitList(XuString::replaced(c->optionText(kLinker, "objlibmods"), ";", ","), ",");
    const std::string type = c->optionText(kLinker, "startuptype");
    {
        CoreRef core;
        if (core->getCpuRegistry()->getFamilyNumber() == 2) showControl(IDC_OBJ_STARTUP_CMDS, false);
    }
    c->getOptionInt(kLinker, "startuplnkcmds", startupLinkCmds);
    setStartupType(type);
    c->getOptionInt("Middleware", "usenorb", useNorb);
    // A first choice by whether the option exists. With a dialog and a generated command file,
    // updateControls below decides again by the CPU.
    showControl(IDC_OBJ_NORB, c->hasOption("Middleware", "usenorb"));
    show();
    updateControls();
    return true;
}

// Any text but "Included" shows as standard, while startupType keeps the text as given for
// storing. Each call broadcasts, and updateControls calls this too, so a receiver of that
// broadcast must not call updateControls or the two would recurse.
void LinkObjectsLibsPage::setStartupType(const std::string& text) {
    startupType = text;
    includedChecked = XuString::equalsNoCase(text, "Included");
    standardChecked = !includedChecked;
    enableControl(IDC_OBJ_STARTUP_CMDS, createNew && includedChecked);
    if (ToolSettings* dialog = getToolSettings()) dialog->broadcastStartupModuleChanged();
}

void LinkObjectsLibsPage::updateControls() {
    // With an existing command file nothing may be enabled again here, so the page stays as the
    // loop in onCreateNewLinkFileChanged left it.
    if (!createNew) return;
    Project* project = settingsActiveProject();
    if (project && project->isAssemblyOnly()) {
        for (int id : {IDC_OBJ_STARTUP_GROUP, IDC_OBJ_STANDARD, IDC_OBJ_INCLUDED, IDC_OBJ_STARTUP_CMDS,
                       IDC_OBJ_LIBS_GROUP, IDC_OBJ_CRUNTIME, IDC_OBJ_FPLIB, IDC_OBJ_NORB})
            showControl(id, false);
    } else {
        enableControl(IDC_OBJ_FPLIB, useCRuntime != 0);
    }
    if (ToolSettings* dialog = getToolSettings()) {
        const bool available = isNorbAvailableForCpu(dialog->cpuName);
        // Clears the choice itself and not just the box, so the next storeOptions writes 0 for a
        // CPU without the library.
        if (!available) useNorb = 0;
        if (!project || !project->isAssemblyOnly()) showControl(IDC_OBJ_NORB, available);
    }
    setStartupType(startupType);
    show();
}

bool LinkObjectsLibsPage::storeOptions(Configuration* c) {
    gather();
    c->setOption(kLinker, "fplib", fpLib.text());
    c->setOptionInt(kLinker, "usecrun", useCRuntime);
    c->setOptionInt("Middleware", "usenorb", useNorb);
    c->setOption(kLinker, "objlibmods", XuString::join(objLibMods, ","));
    c->setOption(kLinker, "startuptype", startupType);
    // The standard module always goes with the value 1, whatever the box held before; the field is
    // changed along with the option.
    if (XuString::equalsNoCase(startupType, "Standard")) startupLinkCmds = 1;
    c->setOptionInt(kLinker, "startuplnkcmds", startupLinkCmds);
    return true;
}

// Takes over the value without announcing it again; announcing here could answer one broadcast
// with another of the same kind.
void LinkObjectsLibsPage::onUseCRuntimeChanged(bool on) {
    gather();
    useCRuntime = on ? 1 : 0;
    updateControls();
}

void LinkObjectsLibsPage::onNorbEnabled(bool on) {
    gather();
    useNorb = on ? 1 : 0;
    updateControls();
}

void LinkObjectsLibsPage::onTavikEnabled(bool on) {
    gather();
    tavikOn = on;
    // Greys the box but leaves useNorb unchanged. updateControls only shows or hides this box, so
    // the grey state outlasts the call below.
    enableControl(IDC_OBJ_NORB, createNew && !on);
    updateControls();
}

// Both names are ignored: updateControls asks for dialog->cpuName, which therefore has to hold the
// new CPU before this is called.
void LinkObjectsLibsPage::onCpuChanged(const std::string&, const std::string&) {
    gather();
    updateControls();
}

void LinkObjectsLibsPage::onCreateNewLinkFileChanged(bool on) {
    gather();
    createNew = on;
    for (int id : kObjectsControls) enableControl(id, on);
    if (on) {
        // The loop has just enabled this box, so the Tavik rule has to be applied again after it.
        enableControl(IDC_OBJ_NORB, !tavikOn);
        updateControls();
    }
    show();
}

bool LinkObjectsLibsPage::updateInfoText() {
    if (!createNew) showLinkerFileNotice();
    else setInfoText("");
    return true;
}

// Only announces the click. The floating-point list is enabled or greyed in onUseCRuntimeChanged,
// through updateControls.
void LinkObjectsLibsPage::onCRuntimeClicked() {
    gather();
    announceUseCRuntime(useCRuntime != 0);
}

void LinkObjectsLibsPage::onNorbClicked() {
    gather();
    if (ToolSettings* dialog = getToolSettings()) dialog->broadcastNorbEnabled(useNorb != 0);
}

void LinkObjectsLibsPage::onEditObjLibMods() {
    Project* project = settingsActiveProject();
    if (!project) return;
    gather();
    FileLbDlg dialog(owner, "Add Object and Library Files", "Object and Library Files", "Add", "");
    dialog.filter = std::string("Object and Library Files (*.obj;*.o;*lib)|*.obj;*.o;*.lib|") +
                    "Object Files (*.obj;*.o)|*.obj;*.o|" + "Library Files (*.lib)|*.lib||";
    dialog.browseFolder = project->getDirectory(false);
    dialog.baseDirectory = dialog.browseFolder;
    // The dialog works on its own copy of the list, so leaving it by anything but OK keeps
    // objLibMods as it was.
    dialog.items = objLibMods;
    if (dialog.doModal() == IDOK) objLibMods = dialog.items;
    show();
}

// Registers makers rather than pages: nothing is built here, and each call of a maker creates a
// new page owned by the caller.
void registerLinkOutputPages() {
    ToolSettings::registerPageMaker(PAGE_LINK_OUTPUT, [] { return std::make_unique<LinkOutputPage>(); });
    ToolSettings::registerPageMaker(PAGE_LINK_OBJECTS, [] { return std::make_unique<LinkObjectsLibsPage>(); });
}
