// The Project Settings dialog: working copies, the page set, the broadcasts
// between pages, OK's copy-back and rebuild question, and the message area.
#include "toolsettings.h"

#include <algorithm>
#include <filesystem>

#include "composer.h"
#include "configuration.h"
#include "fileregistry.h"
#include "norbdata.h"
#include "project.h"
#include "tavikdata.h"
#include "uiseams.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xttarget.h"
#include "xttargetregistry.h"
#include "xupath.h"
#include "xustring.h"

// Runs the settings dialog on working copies, one Configuration per configuration of the active
// project, so that the project changes only on OK. OnInitDialog makes the copies, builds the pages
// and loads them from the current copy; switching configuration stores the pages into the old copy
// before loading the new one. OnOK stores the current copy, copies all of them back, derives a
// rebuild level and saves targets and debug tools, while OnCancel reloads those registries
// instead. Pages reach each other through the dialog's broadcasts. The view is optional, and each
// use of it is guarded.
const char* const kReduceOptNotice =
    "Some items on this page are disabled due to the use of the Limit Optimizations for Easier Debugging "
    "option on the C > Code Generation page";
const char* const kLinkerFileNotice =
    "Some items on this page are disabled due to the use of existing linker command file. To enable the "
    "items, use\nLinker  > Commands > Always Generate From Settings";
const char* const kRebuildQuestion =
    "The project settings have changed since the last build.\nWould you like to rebuild the affected files ?\n";

namespace {

// OnTimer ignores every other timer id.
constexpr int kTimerId = 102;
// Length of one blink round in ticks: 59 with the notice shown, then one blank.
constexpr unsigned kBlinkTicks = 60;

// A function-local static is built on first use, so a maker registered during the static
// initialisation of another source file already finds the map.
std::map<int, ToolSettings::PageMaker>& pageMakers() {
    static std::map<int, ToolSettings::PageMaker> makers;
    return makers;
}

std::string lower(std::string s) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && XuString::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// Used by createPages for an id without a registered maker; a null result leaves that page out.
std::unique_ptr<ToolSettingsPage> makeOwnSettingsPage(int templateId);

Project* settingsActiveProject() {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    // The cast yields null for a missing project as well as for one of another class, so callers
    // have to test the result.
    return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
}

// Keeps the stored spelling of a path when the fresh one names the same place, so that a mere
// difference in notation does not count as a changed option. With stored "/p/a/../out/" and fresh
// "/p/out" both normalise to "/p/out", and the stored text is returned. An empty path or one that
// cannot be made absolute gives back the fresh text.
std::string keepEquivalentPath(const std::string& stored, const std::string& fresh, const std::string& base) {
    if (stored.empty() || fresh.empty()) return fresh;
    std::string a, b;
    if (!XuPath::makeAbsolute(stored, base, a) || !XuPath::makeAbsolute(fresh, base, b)) return fresh;
    auto normal = [](const std::string& p) {
        // Works on the text alone: links are not followed and the file need not exist. A trailing
        // slash survives lexically_normal and is stripped next, except for the root "/".
        std::string s = std::filesystem::path(p).lexically_normal().string();
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    };
    return normal(a) == normal(b) ? stored : fresh;
}

void settingsMessage(const std::string& text, int kind) {
    CoreRef core;
    core->getPromptRouter()->showMessage(text, kind);
}

// ---------------------------------------------------------------------------
void ChoiceList::add(const std::string& text) {
    if (!sorted) {
        entries.push_back(text);
        return;
    }
    const std::string key = lower(text);
    // Finds the first entry that sorts after the new one, ignoring case, so an equal entry stays
    // in front of the new one.
    auto at = std::find_if(entries.begin(), entries.end(), [&](const std::string& e) { return lower(e) > key; });
    const int index = int(at - entries.begin());
    entries.insert(at, text);
    // Keeps the selection on the same entry: with "a", "c" and 1 selected, adding "B" at index 1
    // moves the selection to 2, still "c". A selection of -1 stays.
    if (selected >= index) ++selected;
}

// The entry may be longer than the text, not the other way round; the first match in list order
// wins.
int ChoiceList::findPrefix(const std::string& text) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (startsWithNoCase(entries[i], text)) return int(i);
    return -1;
}

int ChoiceList::findExact(const std::string& text) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (XuString::equalsNoCase(entries[i], text)) return int(i);
    return -1;
}

bool ChoiceList::selectPrefix(const std::string& text) {
    const int at = findPrefix(text);
    // Without a match the first entry is selected, or -1 in an empty list; the return value still
    // says false, so a caller can tell the fallback from a hit.
    selected = at >= 0 ? at : (entries.empty() ? -1 : 0);
    return at >= 0;
}

bool ChoiceList::selectIfPresent(const std::string& text) {
    const int at = findPrefix(text);
    // Unlike selectPrefix, a miss leaves the present selection alone.
    if (at >= 0) selected = at;
    return at >= 0;
}

// ---------------------------------------------------------------------------
ToolSettingsPage::ToolSettingsPage(int templateId, std::string title)
    : m_templateId(templateId), m_title(std::move(title)) {}

bool ToolSettingsPage::onHelp() { return helpBrowser()->showContext(kSettingsHelpBase + unsigned(m_templateId)); }

bool ToolSettingsPage::updateInfoText() {
    setInfoText("");
    return true;
}

void ToolSettingsPage::setInfoText(const std::string& text) {
    // A page has no dialog until addPage sets it, so a notice set in a page's constructor goes
    // nowhere.
    if (m_dialog) m_dialog->setMessageText(text);
}

void ToolSettingsPage::showControl(int id, bool shown) {
    if (shown) m_hidden.erase(id);
    else m_hidden.insert(id);
}

void ToolSettingsPage::enableControl(int id, bool enabled) {
    if (enabled) m_disabled.erase(id);
    else m_disabled.insert(id);
}

// Loads the page from the current working copy and shows it; without a copy neither happens and
// the result is false.
bool ToolSettingsPage::initWithUpdate() {
    Configuration* copy = m_dialog ? m_dialog->getCurrentToolList() : nullptr;
    if (!copy) return false;
    loadOptions(copy);
    show();
    return true;
}

bool ToolSettingsPage::initFromCurrentToolList() {
    Configuration* copy = m_dialog ? m_dialog->getCurrentToolList() : nullptr;
    if (!copy) return false;
    loadOptions(copy);
    return true;
}

// Differs from initWithUpdate when there is no copy: the page is still shown, with the values it
// has, and the result is true.
bool ToolSettingsPage::initAndShowData() {
    if (Configuration* copy = m_dialog ? m_dialog->getCurrentToolList() : nullptr) loadOptions(copy);
    show();
    return true;
}

// ---------------------------------------------------------------------------
int ToolSettings::rememberedPageId = 0;

// A second maker for the same id replaces the first. Dialogs already open keep their pages, since
// makers are consulted only in createPages.
void ToolSettings::registerPageMaker(int templateId, PageMaker maker) { pageMakers()[templateId] = std::move(maker); }
void ToolSettings::unregisterPageMaker(int templateId) { pageMakers().erase(templateId); }

ToolSettings::ToolSettings() : m_norb(std::make_unique<NorbData>()), m_tavik(std::make_unique<TavikData>()) {
    loadLastPage();
}

// Writes the static page id, which OnDestroy or onHelp must have brought up to date before.
ToolSettings::~ToolSettings() { saveLastPage(); }

void ToolSettings::loadLastPage() {
    // Does nothing without a running Core; otherwise the acquire below is paired with the release
    // at the end.
    if (!XuSingleton<Core>::exists()) return;
    Core* core = Core::acquire();
    if (AppOptions* options = core->getAppOptions())
        rememberedPageId = options->getInt("Settings", "SettingsPage", 0, !options->hasIniFile(), "");
    Core::release();
}

void ToolSettings::saveLastPage() {
    if (!XuSingleton<Core>::exists()) return;
    Core* core = Core::acquire();
    if (AppOptions* options = core->getAppOptions())
        options->setInt("Settings", "SettingsPage", rememberedPageId, !options->hasIniFile(), "");
    Core::release();
}

// Call it once per dialog, as names are added to combo without clearing it. On false no copies and
// no pages exist, and OnOK then does nothing.
bool ToolSettings::OnInitDialog(IToolSettingsView* view) {
    m_view = view;
    Project* project = settingsActiveProject();
    if (!m_norb || !m_tavik || !project) return false;
    cpuName = project->getCpu();
    m_norb->setCpu(cpuName);
    m_tavik->setCpu(cpuName);
    std::vector<std::string> names;
    project->getConfigurations()->getNames(names);
    for (const std::string& name : names) {
        Configuration* source = project->getConfigurations()->find(name);
        if (!source) continue;
        const std::string key = lower(name);
        // Inserts in case-insensitive order, so combo reads Debug, Release whatever the order in
        // the project.
        auto at = std::find_if(combo.begin(), combo.end(), [&](const std::string& e) { return lower(e) > key; });
        combo.insert(at, name);
        m_copies[name] = std::make_unique<Configuration>(*source);
    }
    // Sets the current name first, because initAllPages below reads the copy of that name.
    selectConfiguration(project->getActiveConfigurationName());
    createPages();
    // updateNorbPageState returns early for a CPU without Norb support, so the page has to be
    // disabled here.
    if (page(PAGE_NORB) && !isNorbAvailableForCpu(cpuName)) enablePage(page(PAGE_NORB), false);
    initAllPages();
    updateNorbPageState();
    updateTavikPageState();
    if (m_view) m_view->configurationsChanged();
    return true;
}

// Matches by prefix, but combo is sorted, so a full match comes before longer names: "Debug" is
// found ahead of "Debug2". An unknown name falls back to index 0.
int ToolSettings::comboIndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < combo.size(); ++i)
        if (startsWithNoCase(combo[i], name)) return int(i);
    return combo.empty() ? -1 : 0;
}

// Moves the selection and the debug tool name only. Pages are neither stored nor loaded, which
// lets a refused switch restore the combo without losing what the user entered.
void ToolSettings::selectConfiguration(const std::string& name) {
    comboSelection = comboIndexOf(name);
    if (comboSelection < 0) return;
    currentName = combo[comboSelection];
    if (Configuration* copy = getToolList(currentName)) debugToolName = copy->optionText("Debugger", "debugtool");
    if (m_view) m_view->configurationsChanged();
}

Configuration* ToolSettings::getCurrentToolList() { return getToolList(currentName); }

Configuration* ToolSettings::getToolList(const std::string& name) {
    auto it = m_copies.find(name);
    return it == m_copies.end() ? nullptr : it->second.get();
}

void ToolSettings::getConfigurationNames(std::vector<std::string>& names) const {
    names.clear();
    for (const auto& [name, copy] : m_copies) names.push_back(name);
}

bool ToolSettings::isStaticLibraryProject() const {
    Project* project = settingsActiveProject();
    return project && XuString::equalsNoCase(project->getProjectType(), "Static Library");
}

// Chooses the pages from the project's active configuration, not the one selected in the combo,
// and the set stays fixed while the dialog is open. The order of the table is the order in the
// tree.
bool ToolSettings::createPages() {
    Project* project = settingsActiveProject();
    Configuration* active = project ? project->getActiveConfiguration() : nullptr;
    if (!active) return false;
    const bool library = XuString::equalsNoCase(project->getProjectType(), "Static Library");
    const bool compiler = active->hasTool("Compiler");
    const bool middleware = active->hasTool("Middleware");
    std::string debugTool;
    getDefaultDebugToolName(debugTool);
    std::string registryCpu;
    {
        CoreRef core;
        core->getCpuRegistry()->getCurrentCpuName(registryCpu);
    }
    struct Entry {
        int id;
        bool wanted;
    };
    const Entry table[] = {
        {PAGE_GENERAL, true},
        {PAGE_ASSEMBLER, true},
        {PAGE_CODEGEN, compiler},
        {PAGE_LISTING, compiler},
        {PAGE_PREPROCESS, compiler},
        {PAGE_CADVANCED, compiler},
        {PAGE_CDEPRECATED,
         compiler && (active->hasOption("Compiler", "promote") || active->hasOption("Compiler", "const"))},
        {PAGE_LIBRARIAN, library},
        {PAGE_NORB, !library && middleware && isNorbInstalled()},
        {PAGE_FBDS, !library && middleware && isNorbInstalled() && isFbdsEnabled()},
        {PAGE_TAVIK, !library && middleware && isTavikInstalled() && isTavikAvailableForCpu(registryCpu)},
        {PAGE_LINK_COMMANDS, !library},
        {PAGE_LINK_OBJECTS, !library},
        {PAGE_LINK_SPACES, !library},
        {PAGE_LINK_WARNINGS, !library},
        {PAGE_LINK_OUTPUT, !library},
        {PAGE_DEBUGGER, !library && !debugTool.empty()},
    };
    for (const Entry& entry : table) {
        if (!entry.wanted) continue;
        // A registered maker comes first; a page that no part of this build
        // brings is left out.
        auto maker = pageMakers().find(entry.id);
        std::unique_ptr<ToolSettingsPage> made =
            maker != pageMakers().end() ? maker->second() : makeOwnSettingsPage(entry.id);
        if (!made) continue;
        if (!addPage(std::move(made), entry.id)) return false;
    }
    // The page gets OnSetActive here, before initAllPages has loaded it. The remembered page may
    // be absent from this project, for example a linker page in a static library; then the first
    // page of the tree becomes the active one.
    showPage(rememberedPageId);
    if (!page(activePage) && !m_treeOrder.empty()) activePage = m_treeOrder.front()->templateId();
    return true;
}

bool ToolSettings::addPage(std::unique_ptr<ToolSettingsPage> newPage, int templateId) {
    if (!newPage) return false;
    newPage->m_dialog = this;
    // A second page with a known id is kept alive in m_owned but not entered, so lookups and
    // broadcasts reach the first one only.
    if (!m_pages.count(templateId)) {
        m_pages[templateId] = newPage.get();
        m_treeOrder.push_back(newPage.get());
    }
    // m_owned holds the ownership, while the map and the tree order keep plain pointers; the move
    // comes last because it empties newPage.
    m_owned.push_back(std::move(newPage));
    // 0 means that no page is remembered yet, so the first page added takes the place.
    if (rememberedPageId == 0) rememberedPageId = templateId;
    return true;
}

ToolSettingsPage* ToolSettings::page(int templateId) const {
    auto it = m_pages.find(templateId);
    return it == m_pages.end() ? nullptr : it->second;
}

std::vector<ToolSettingsPage*> ToolSettings::pages() const {
    std::vector<ToolSettingsPage*> out;
    for (const auto& [id, p] : m_pages)
        if (p) out.push_back(p);
    return out;
}

// Iterates over the list pages() returns, so a callback may add pages without disturbing the loop.
// Disabled pages are called too.
void ToolSettings::forEach(const std::function<void(ToolSettingsPage&)>& call) {
    for (ToolSettingsPage* p : pages()) call(*p);
}

bool ToolSettings::showPage(int templateId) {
    // Cleared before OnSetActive, so a notice that the page sets there survives. The visible text
    // follows on the next timer tick.
    m_messageText.clear();
    ToolSettingsPage* p = page(templateId);
    if (!p) return false;
    activePage = templateId;
    if (m_view) m_view->activatePage(templateId);
    p->OnSetActive();
    return true;
}

bool ToolSettings::enablePage(ToolSettingsPage* p, bool enabled) {
    if (!p) return false;
    if (enabled) disabledPages.erase(p->templateId());
    else disabledPages.insert(p->templateId());
    if (m_view) m_view->enablePage(p->templateId(), enabled);
    return true;
}

// Without an argument it takes the active page. A page not registered under its own id gives way
// to the first in the map, and with no pages the id becomes 0. The result is kept in the static
// for the next dialog.
int ToolSettings::rememberActivePage(ToolSettingsPage* p) {
    if (!p) p = page(activePage);
    int id = 0;
    if (p && page(p->templateId()) == p) id = p->templateId();
    else if (!m_pages.empty()) id = m_pages.begin()->first;
    rememberedPageId = id;
    return id;
}

void ToolSettings::initAllPages() {
    m_norb->setCpu(cpuName);
    m_tavik->setCpu(cpuName);
    if (Configuration* copy = getCurrentToolList()) {
        // The Norb and Tavik data are read before the pages, so that initPage finds them matching
        // the current copy.
        m_norb->readConfiguration(copy);
        m_tavik->readConfiguration(copy);
    }
    forEach([](ToolSettingsPage& p) { p.initPage(); });
}

// Stops at the first page that refuses and brings it to the front, so the user sees where the
// input is wrong.
bool ToolSettings::validateAllPages() {
    for (ToolSettingsPage* p : pages())
        if (!p->validate()) {
            showPage(p->templateId());
            return false;
        }
    return true;
}

void ToolSettings::storePages(Configuration* copy) {
    forEach([copy](ToolSettingsPage& p) { p.storeOptions(copy); });
}

// Validates every page before any stores, so a refusal leaves the copy as it was. Norb and Tavik
// write after the pages, and their value stands where both set the same option.
bool ToolSettings::storeAllPages(Configuration* copy) {
    if (m_view) m_view->gather();
    if (!validateAllPages()) return false;
    storePages(copy);
    m_norb->writeConfiguration(copy);
    m_tavik->writeConfiguration(copy);
    return true;
}

void ToolSettings::onConfigurationSelected(int index) {
    Configuration* copy = getCurrentToolList();
    if (!copy) return;
    // The outgoing copy is stored while currentName still points to it. If a page refuses, the
    // combo is set back and the pages keep their input.
    if (!storeAllPages(copy)) {
        selectConfiguration(copy->getName());
        return;
    }
    // An index out of range ends the switch only after the current copy has been stored.
    if (index < 0 || index >= int(combo.size())) return;
    comboSelection = index;
    currentName = combo[index];
    initAllPages();
    if (m_view) m_view->configurationsChanged();
}

// Copies the options that both sides have; a tool or option missing on either side is skipped and
// counts for nothing. Returns the highest change action among the differing options, 0 if there is
// none. The flag is only ever raised, so one variable can collect over several configurations.
int ToolSettings::copyBackConfiguration(const Configuration* copy, Configuration* target, bool& changed) {
    if (!copy || !target || !copy->getToolList() || !target->getToolList()) return 0;
    int level = 0;
    for (const auto& tool : copy->getToolList()->tools()) {
        Tool* other = target->getToolList()->find(tool->getName());
        if (!other || !tool->getOptions() || !other->getOptions()) continue;
        for (const auto& option : tool->getOptions()->options()) {
            Option* into = other->getOptions()->find(option->getName());
            if (!into) continue;
            if (into->getValue() != option->getValue()) {
                changed = true;
                // Reads the action of the target's option, which must happen before the assignment
                // below replaces the whole option.
                level = std::max(level, into->getChangeAction());
            }
            *into = *option;
        }
    }
    return level;
}

void ToolSettings::OnOK() {
    Configuration* copy = getCurrentToolList();
    // Only the current copy needs storing here; the others were stored when the user switched away
    // from them. A refusal keeps the dialog open.
    if (!copy || !storeAllPages(copy)) return;
    Project* project = settingsActiveProject();
    if (!project) return;
    project->setCpu(cpuName);
    int level = 0;
    bool changed = false;
    for (const auto& [name, working] : m_copies) {
        const int l = copyBackConfiguration(working.get(), project->findConfiguration(name), changed);
        // Each configuration is copied back and may set changed, but only the active one decides
        // the rebuild level: an edit in Release alone modifies the project without a question
        // while Debug is active.
        if (name == project->getActiveConfigurationName()) level = l;
    }
    if (Configuration* active = project->getActiveConfiguration()) {
        if (isNorbInstalled()) {
            // A fresh object reads the active configuration after the copy-back; m_norb belongs to
            // the configuration shown, which may be another one.
            NorbData norb(cpuName);
            norb.readConfiguration(active);
            if (isNorbAvailableForCpu(cpuName) && norb.isUsable()) norb.addProjectFiles(project, active);
            else norb.removeProjectFiles(project, active);
        }
        std::string registryCpu;
        {
            CoreRef core;
            core->getCpuRegistry()->getCurrentCpuName(registryCpu);
        }
        if (isTavikInstalled() && isTavikAvailableForCpu(registryCpu)) {
            TavikData tavik(cpuName);
            tavik.readConfiguration(active);
            tavik.updateProjectFiles(project, active);
        }
    }
    if (changed) project->setModified(true);
    project->selectTargetAndDebugTool();
    {
        CoreRef core;
        XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
        // Targets have no working copies, so an edit shows only in their changed state. It lifts
        // the level to at least 4 even when no option differs, and the test must come before the
        // saving further down.
        if (target && target->isChanged()) level = std::max(level, 4);
    }
    if (level != 0 && project->getFileRegistry() && project->getFileRegistry()->getFileCount() > 0) {
        // Preset to no, so a question that nobody answers does not start a rebuild.
        int answer = XPROMPT_ANSWER_NO;
        CoreRef core;
        core->getPromptRouter()->askQuestion(kRebuildQuestion, XPROMPT_YES_NO, &answer, false);
        // The callback is optional and runs before the targets are saved and the dialog ends.
        if (answer == XPROMPT_ANSWER_YES && postRebuild) postRebuild(level);
    }
    saveTargetsAndDebugTools();
    result = SETTINGS_OK;
    if (m_view) m_view->endDialog(SETTINGS_OK);
}

void ToolSettings::saveTargetsAndDebugTools() {
    CoreRef core;
    std::string family;
    // Only the success of the lookup matters: for a CPU without a known family nothing is saved.
    if (!core->getCpuRegistry()->getCpuFamilyOf(cpuName, family)) return;
    core->getTargetRegistry()->saveAll(false);
    core->getDebugToolRegistry()->saveAll(false);
}

void ToolSettings::OnCancel() {
    {
        CoreRef core;
        // Targets and debug tools are edited in place, so they are reloaded here; the working
        // copies need no such step, as they are simply not copied back.
        core->getTargetRegistry()->reloadAll(false);
        core->getDebugToolRegistry()->reloadAll(false);
    }
    result = SETTINGS_CANCEL;
    if (m_view) m_view->endDialog(SETTINGS_CANCEL);
}

void ToolSettings::OnDestroy() { rememberActivePage(); }

void ToolSettings::OnTimer(int id) {
    if (id != kTimerId) return;
    // The notice appears for ticks 1 to 59 and is blank on 60, when the count returns to 0. The
    // view is told only when the text differs from the one shown.
    ++m_ticks;
    std::string wanted;
    if (m_ticks >= kBlinkTicks) m_ticks = 0;
    else wanted = m_messageText;
    if (shownMessage != wanted) {
        shownMessage = wanted;
        if (m_view) m_view->setMessage(wanted);
    }
}

bool ToolSettings::onHelp() {
    // Asking for help also updates the remembered page.
    ToolSettingsPage* p = page(rememberActivePage());
    return p ? p->onHelp() : false;
}

// The name and the Norb and Tavik data change before the broadcast, so handlers that consult the
// dialog see the new CPU. The project itself gets it only in OnOK.
void ToolSettings::changeCpu(const std::string& oldCpu, const std::string& newCpu) {
    cpuName = newCpu;
    m_norb->setCpu(newCpu);
    m_tavik->setCpu(newCpu);
    forEach([&](ToolSettingsPage& p) { p.onCpuChanged(oldCpu, newCpu); });
    updateNorbPageState();
    updateTavikPageState();
}

void ToolSettings::changeCpuFamily() {
    forEach([](ToolSettingsPage& p) { p.onCpuFamilyChanged(); });
    if (isNorbInstalled() && page(PAGE_NORB)) {
        if (isNorbAvailableForCpu(cpuName)) {
            enablePage(page(PAGE_NORB), true);
            // Enabled first because the CPU is supported; this call may disable the page again if
            // Norb is not usable for it.
            updateNorbPageState();
        } else {
            enablePage(page(PAGE_NORB), false);
        }
    }
    updateTavikPageState();
}

void ToolSettings::setDebugToolName(const std::string& name) {
    debugToolName = name;
    // Pages learn the new name here; the function itself writes nothing to the working copy.
    forEach([&](ToolSettingsPage& p) { p.onDebugToolChanged(name); });
}

void ToolSettings::setCreateNewLinkFile(bool on) {
    // Both data objects take the flag before the pages hear of it, so a handler reading them finds
    // the new state.
    m_norb->setCreateNewLinkFile(on);
    m_tavik->setCreateNewLinkFile(on);
    forEach([on](ToolSettingsPage& p) { p.onCreateNewLinkFileChanged(on); });
}

// Like the broadcasts below it reaches every registered page, the sender included, so a handler
// that sends the same change again unconditionally would recurse without end. The define pages are
// refreshed after all have been told.
void ToolSettings::broadcastNorbEnabled(bool on) {
    forEach([on](ToolSettingsPage& p) { p.onNorbEnabled(on); });
    refreshNorbDefinePages();
}

void ToolSettings::broadcastTavikEnabled(bool on) {
    forEach([on](ToolSettingsPage& p) { p.onTavikEnabled(on); });
    refreshTavikDefinePages();
}

void ToolSettings::broadcastUseCRuntime(bool on) {
    forEach([on](ToolSettingsPage& p) { p.onUseCRuntimeChanged(on); });
}
void ToolSettings::broadcastReduceOpt(bool on) {
    forEach([on](ToolSettingsPage& p) { p.onReduceOptChanged(on); });
}
void ToolSettings::broadcastAsmListingChanged(bool on) {
    forEach([on](ToolSettingsPage& p) { p.onAsmListingChanged(on); });
}
void ToolSettings::broadcastAsmSourceRequired(bool on) {
    forEach([on](ToolSettingsPage& p) { p.onAsmSourceRequired(on); });
}
void ToolSettings::broadcastLinkConfig(const std::string& type) {
    forEach([&](ToolSettingsPage& p) { p.onLinkConfigChanged(type); });
}
void ToolSettings::broadcastStartupModuleChanged() {
    forEach([](ToolSettingsPage& p) { p.onStartupModuleChanged(); });
}
void ToolSettings::broadcastPageNotice(const std::string& name, bool add) {
    forEach([&](ToolSettingsPage& p) { p.onDefineNotice(name, add); });
}

void ToolSettings::updateNorbPageState() {
    Project* project = settingsActiveProject();
    if (!project || !project->getActiveConfiguration()) return;
    // Leaves the page state as it is when Norb is not installed or the CPU is not supported; a
    // caller that wants it disabled then does so itself.
    if (!isNorbInstalled() || !isNorbAvailableForCpu(cpuName)) return;
    if (ToolSettingsPage* p = page(PAGE_NORB)) enablePage(p, isNorbUsableForCpu(cpuName));
}

void ToolSettings::updateTavikPageState() {
    if (!isTavikInstalled()) return;
    // Goes by the dialog's CPU, whereas createPages decided on the registry's current CPU whether
    // the page exists at all.
    if (ToolSettingsPage* p = page(PAGE_TAVIK)) enablePage(p, isTavikAvailableForCpu(cpuName));
}
