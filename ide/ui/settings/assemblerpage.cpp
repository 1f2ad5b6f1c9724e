/*
 * Carries the assembler options between a Configuration and the page's members, and follows
 * changes of the listing switch, the CPU and the defines. initPage() fills the members from the
 * current tool list through loadOptions(), and storeOptions() writes them back. Includes and
 * defines are kept as lists, split from and joined into one text wherever an option or a helper
 * works on text. The notices on listing, CPU and defines call gather() before they use the members
 * and show() once these are changed.
 */
#include "assemblerpage.h"

#include <algorithm>
#include <cstdlib>

#include "configuration.h"
#include "listdialogs.h"
#include "project.h"
#include "uitoolkit.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xpromptrouter.h"
#include "xustring.h"

const char* const kAssemblerDefineFormat =
    "Assembler defines must be in the format:\n\n<name1>=<value1>,<name2>=<value2>,...<nameN>=<valueN>";

// Empty pieces are dropped, so "a,,b" split at commas gives a and b, and an empty text gives an
// empty list; validate() relies on that to pass a page without defines.
std::vector<std::string> splitList(const std::string& text, const std::string& separators) {
    std::vector<std::string> out;
    XuString::tokenize(text, out, separators);
    out.erase(std::remove(out.begin(), out.end(), std::string()), out.end());
    return out;
}

namespace {
constexpr int kRevAADefaultValue = 180;
// A zero-based index, so the "24-bit offset" entry; also the choice when the stored number matches
// no entry.
constexpr int kDefaultBranchEntry = 2;

bool revAAOf(const std::string& cpuName) {
    CoreRef core;
    XCpu* cpu = core->getCpuRegistry()->getCpu(cpuName);
    std::string text;
    // An unknown CPU or a missing value counts as false, and the comparison is exact: "TRUE" would
    // not count.
    return cpu && cpu->getStringValue(kRevAADefaultValue, text) && (text == "true" || text == "1");
}
}  // namespace

AssemblerPage::AssemblerPage() : ToolSettingsPage(PAGE_ASSEMBLER, "Assembler") {
    // Each entry must begin with its two-digit bit count: loadOptions() reads the number at the
    // start and storeOptions() takes the first two characters.
    maxBranch.entries = {"12-bit offset (4K-byte branch)", "16-bit offset (64K-byte branch)",
                         "24-bit offset (16M-byte branch)", "32-bit offset (4G-byte branch)"};
    maxBranch.selected = kDefaultBranchEntry;
    for (int id : {IDC_ASM_INCLUDE_LABEL, IDC_ASM_DEFINE_LABEL}) {
        showControl(id, false);
        enableControl(id, false);
    }
}

void AssemblerPage::enableListingControls() {
    for (int id : {IDC_ASM_LISTMAC, IDC_ASM_PAGEWIDTH, IDC_ASM_PAGELEN}) enableControl(id, listing);
}

bool AssemblerPage::initPage() {
    Configuration* copy = getToolSettings() ? getToolSettings()->getCurrentToolList() : nullptr;
    // Without a tool list to edit the page is not set up at all.
    if (!copy) return false;
    loadOptions(copy);
    // Must follow loadOptions(), because it enables the controls by the listing member just read.
    enableListingControls();
    const bool branch = copy->hasOption("Assembler", "maxbranch");
    const bool sdi = copy->hasOption("Assembler", "sdiopt");
    showControl(IDC_ASM_MAXBRANCH, branch);
    showControl(IDC_ASM_MAXBRANCH_LABEL, branch);
    showControl(IDC_ASM_SDIOPT, sdi);
    // The advanced control is needed as soon as one of the two options exists.
    showControl(IDC_ASM_ADVANCED, branch || sdi);
    const bool include = copy->hasOption("Assembler", "include");
    for (int id : {IDC_ASM_INCLUDE_LABEL, IDC_ASM_INCLUDE_EDIT}) {
        showControl(id, include);
        enableControl(id, include);
    }
    const bool define = copy->hasOption("Assembler", "define");
    showControl(IDC_ASM_DEFINE_LABEL, define);
    enableControl(IDC_ASM_DEFINE_LABEL, define);
    show();
    if (copy->hasTool("Compiler")) {
        int keep = 0;
        copy->getOptionInt("Compiler", "keeplst", keep);
        // The compiler's "keeplst" is made to follow the assembler's listing switch, and is
        // written only when it differs. A 2 with the listing on becomes 1.
        if (keep != int(listing)) copy->setOptionInt("Compiler", "keeplst", listing ? 1 : 0);
    }
    // Broadcasts the loaded listing state as if the user had just clicked it.
    onListingClicked();
    return true;
}

bool AssemblerPage::loadOptions(Configuration* c) {
    int n = 0;
    c->getOptionInt("Assembler", "list", n), listing = n != 0;
    // The number is set to 0 before each read, so the previous option's value cannot carry over if
    // a read leaves it alone.
    n = 0, c->getOptionInt("Assembler", "listmac", n), expandMacros = n != 0;
    pageLength = 0, c->getOptionInt("Assembler", "pagelen", pageLength);
    pageWidth = 0, c->getOptionInt("Assembler", "pagewidth", pageWidth);
    if (c->hasOption("Assembler", "sdiopt")) {
        n = 0, c->getOptionInt("Assembler", "sdiopt", n), jumpOptimization = n != 0;
    }
    if (c->hasOption("Assembler", "maxbranch")) {
        int v = 0;
        c->getOptionInt("Assembler", "maxbranch", v);
        maxBranch.selected = kDefaultBranchEntry;
        // The entry is found by its leading number: 16 matches "16-bit offset" and selects index
        // 1, while 20 matches nothing and keeps the default, index 2.
        for (std::size_t i = 0; i < maxBranch.entries.size(); ++i)
            if (std::atoi(maxBranch.entries[i].c_str()) == v) {
                maxBranch.selected = int(i);
                break;
            }
    }
    // Both separators are accepted on loading, but storeOptions() joins with commas, so "a;b"
    // comes back as "a,b".
    includes = splitList(c->optionText("Assembler", "include"), ",;");
    defines = splitList(c->optionText("Assembler", "define"), ",;");
    show();
    return true;
}

bool AssemblerPage::storeOptions(Configuration* c) {
    gather();
    c->setOptionInt("Assembler", "sdiopt", jumpOptimization);
    c->setOptionInt("Assembler", "list", listing);
    c->setOptionInt("Assembler", "listmac", expandMacros);
    c->setOptionInt("Assembler", "pagelen", pageLength);
    c->setOptionInt("Assembler", "pagewidth", pageWidth);
    // Written only where the option exists; the entry "24-bit offset" is cut to "24" and stored as
    // 24.
    if (c->hasOption("Assembler", "maxbranch"))
        c->setOptionInt("Assembler", "maxbranch", std::atoi(maxBranch.text().substr(0, 2).c_str()));
    c->setOption("Assembler", "include", XuString::join(includes, ","));
    c->setOption("Assembler", "define", XuString::join(defines, ","));
    return true;
}

int AssemblerPage::familyNumber() const {
    CoreRef core;
    return core->getCpuRegistry()->getFamilyNumber();
}

bool AssemblerPage::validate() {
    gather();
    // The format is checked for family number 0 only; other families accept the defines as they
    // are.
    if (familyNumber() != 0 || defines.empty()) return true;
    // Joining and splitting again takes apart an item that itself holds commas: "A=1,B" typed as
    // one item becomes "A=1" and "B", and the second is refused.
    for (const std::string& define : splitList(XuString::join(defines, ","), ","))
        if (define.find('=') == std::string::npos) {
            settingsMessage(kAssemblerDefineFormat, XPROMPT_ERROR);
            return false;
        }
    return true;
}

void AssemblerPage::onListingClicked() {
    // Gathered before the broadcast, which passes the listing member on.
    gather();
    if (!getToolSettings()) return;
    getToolSettings()->broadcastAsmListingChanged(listing);
    show();
}

void AssemblerPage::onAsmListingChanged(bool on) {
    gather();
    listing = on;
    // Macro expansion depends on the listing, so it is cleared with it; turning the listing on
    // again does not restore it.
    if (!on) expandMacros = false;
    enableListingControls();
    show();
}

// Changes the defines of all configurations the dialog names: the current one through the page's
// members, the others directly in their tool lists.
void AssemblerPage::onCpuChanged(const std::string& oldCpu, const std::string& newCpu) {
    gather();
    std::string text = XuString::join(defines, ",");
    replaceCpuDefines(text, oldCpu, newCpu, 2);
    defines = splitList(text, ",");
    show();
    ToolSettings* dialog = getToolSettings();
    if (!dialog) return;
    std::vector<std::string> names;
    dialog->getConfigurationNames(names);
    const bool revAA = revAAOf(newCpu);
    for (const std::string& name : names) {
        // The current configuration's defines are in the members changed above and reach its tool
        // list through storeOptions().
        if (name == dialog->currentName) continue;
        Configuration* copy = dialog->getToolList(name);
        if (!copy) continue;
        std::string other;
        if (copy->getOption("Assembler", "define", other)) {
            replaceCpuDefines(other, oldCpu, newCpu, 2);
            copy->setOption("Assembler", "define", other);
        }
        // Only an existing option is set, so a tool list without it does not gain one.
        if (copy->hasOption("Assembler", "revaa")) copy->setOptionBool("Assembler", "revaa", revAA);
    }
}

// The helpers work on the joined text; splitting it afterwards drops any empty piece a removal may
// leave.
void AssemblerPage::onDefineNotice(const std::string& name, bool add) {
    gather();
    std::string text = XuString::join(defines, ",");
    if (add) replaceOrAddDefine(text, name, name, 2);
    else removeDefine(text, name, 2);
    defines = splitList(text, ",");
    show();
}

std::string AssemblerPage::getDefinesText() {
    gather();
    return XuString::join(defines, ",");
}

void AssemblerPage::setDefinesText(const std::string& text) {
    gather();
    // Only commas separate here, so "A=1;B=2" stays one item, unlike in loadOptions().
    defines = splitList(text, ",");
    show();
}

void AssemblerPage::onEditIncludes() {
    Project* project = settingsActiveProject();
    // The project's folder is both the browse folder and the base directory, so without an open
    // project there is nothing to edit against.
    if (!project) return;
    DirLbDlg dialog(nullptr, "Select include directory:", "Include Directories", "", "");
    dialog.items = includes;
    dialog.browseFolder = project->getDirectory(true);
    dialog.baseDirectory = dialog.browseFolder;
    // The list is taken over only on OK, and reaches the configuration with the next
    // storeOptions().
    if (dialog.doModal() == IDOK) includes = dialog.items;
    show();
}

void AssemblerPage::onEditDefines() {
    ListBoxEditorDlg dialog(owner, "Add/Remove Assembler Defines", "Assembler Defines");
    dialog.items = defines;
    if (dialog.doModal() == IDOK) defines = dialog.items;
    show();
}
