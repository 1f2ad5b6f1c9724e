// Tools, configurations and define lists.
#include "configuration.h"

#include "optionvalues.h"
#include "projectservices.h"
#include "projectxml.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xupath.h"
#include "xustring.h"

// ---------------------------------------------------------------------------
// Tool and ToolList

Tool& Tool::operator=(const Tool& other) {
    if (this == &other) return *this;
    m_name = other.m_name;
    // The options are copied in depth, so either tool can be changed without touching the other.
    m_options.reset(other.m_options ? new OptionList(*other.m_options) : nullptr);
    return *this;
}

// Text is appended to out. When the options fail to write, the opening tag and whatever followed
// it stay there, so a caller that gets false cannot use the text.
bool Tool::writeXml(std::string& out) const {
    out += "<tool name=\"" + projectxml::encodeAttribute(m_name) + "\">\n";
    if (m_options && !m_options->writeXml(out)) return false;
    out += "</tool>\n";
    return true;
}

// The name attribute is required, and children other than options are passed over. An existing
// option list is reused, so several options elements are read into the same one.
bool Tool::readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) {
    projectxml::Element e;
    if (!projectxml::open(xml, "tool", e) || !e.attribute("name", m_name)) return false;
    for (const XuXmlTextEntry& c : e.children) {
        if (!XuString::equalsNoCase(c.name, "options")) continue;
        if (!m_options) m_options = std::make_unique<OptionList>();
        if (!m_options->readXml(projectxml::child(xml, c), modifiedBy, createdBy)) return false;
    }
    return true;
}

ToolList& ToolList::operator=(const ToolList& other) {
    // Without this check a self-assignment would clear the list before copying from it.
    if (this == &other) return *this;
    m_tools.clear();
    for (const auto& t : other.m_tools) m_tools.push_back(std::make_unique<Tool>(*t));
    return *this;
}

// Names match without regard to case. The list owns the tool; the pointer stays valid while others
// are added, since the vector holds pointers, but not after a clear, an assignment or a readXml.
Tool* ToolList::find(const std::string& name) const {
    for (const auto& t : m_tools)
        if (XuString::equalsNoCase(t->getName(), name)) return t.get();
    return nullptr;
}

// Stores a copy. The first tool of a name stays, and a later one is refused even if its name
// differs in letter case.
bool ToolList::add(const Tool& tool) {
    if (find(tool.getName())) return false;
    m_tools.push_back(std::make_unique<Tool>(tool));
    return true;
}

void ToolList::getNames(std::vector<std::string>& names) const {
    names.clear();
    for (const auto& t : m_tools) names.push_back(t->getName());
}

bool ToolList::writeXml(std::string& out) const {
    out += "<tools>\n";
    for (const auto& t : m_tools)
        if (!t->writeXml(out)) return false;
    out += "</tools>\n";
    return true;
}

bool ToolList::readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) {
    // The old tools are gone even if the text then turns out to be unreadable, and a failure
    // midway keeps the tools read before it.
    clear();
    projectxml::Element e;
    if (!projectxml::open(xml, "tools", e)) return false;
    for (const XuXmlTextEntry& c : e.children) {
        if (!XuString::equalsNoCase(c.name, "tool")) continue;
        Tool tool;
        if (!tool.readXml(projectxml::child(xml, c), modifiedBy, createdBy)) return false;
        // A repeated tool name is not an error: the first one stands and reading goes on.
        add(tool);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Configuration

Configuration::Configuration(const std::string& name) : m_tools(std::make_unique<ToolList>()) {
    // The new list has no tools yet, so setOption finds no option to write and the call in effect
    // sets the name. The paths take hold when the method is called again after the tools are
    // filled in, as createProject does.
    setDefaultOutputPaths(name, std::string());
}

Configuration& Configuration::operator=(const Configuration& other) {
    if (this == &other) return *this;
    m_name = other.m_name;
    m_tools.reset(other.m_tools ? new ToolList(*other.m_tools) : nullptr);
    return *this;
}

// The option getters and setters below all end up here. Null stands alike for a missing tool list,
// tool, option list or key, so they need just one test. The method is const, yet the option it
// returns can be changed.
Option* Configuration::findOption(const std::string& tool, const std::string& key) const {
    if (!m_tools) return nullptr;
    Tool* t = m_tools->find(tool);
    return t && t->getOptions() ? t->getOptions()->find(key) : nullptr;
}

// Changes an existing option and creates none, so the set of options is fixed by the tools that
// were filled in. The two typed setters keep the same rule.
bool Configuration::setOption(const std::string& tool, const std::string& key, const std::string& text) {
    Option* o = findOption(tool, key);
    if (!o) return false;
    o->setValue(text);
    return true;
}

bool Configuration::setOptionBool(const std::string& tool, const std::string& key, bool b) {
    Option* o = findOption(tool, key);
    if (!o) return false;
    o->setBoolValue(b);
    return true;
}

bool Configuration::setOptionInt(const std::string& tool, const std::string& key, long n) {
    Option* o = findOption(tool, key);
    if (!o) return false;
    o->setIntValue(n);
    return true;
}

// text is written in either case, so a missing option leaves no old value behind; the typed
// getters do the same with 0 or false. The return value tells a missing option from an empty one.
bool Configuration::getOption(const std::string& tool, const std::string& key, std::string& text) const {
    Option* o = findOption(tool, key);
    text = o ? o->getValue() : std::string();
    return o != nullptr;
}

bool Configuration::getOptionInt(const std::string& tool, const std::string& key, int& n) const {
    Option* o = findOption(tool, key);
    n = o ? o->getIntValue() : 0;
    return o != nullptr;
}

bool Configuration::getOptionLong(const std::string& tool, const std::string& key, long& n) const {
    Option* o = findOption(tool, key);
    n = o ? o->getLongValue() : 0;
    return o != nullptr;
}

bool Configuration::getOptionBool(const std::string& tool, const std::string& key, bool& b) const {
    Option* o = findOption(tool, key);
    b = o ? o->getBoolValue() : false;
    return o != nullptr;
}

// A missing option is reported as a string option, so the type alone does not show that the option
// exists.
int Configuration::getOptionType(const std::string& tool, const std::string& key) const {
    Option* o = findOption(tool, key);
    return o ? o->getType() : OPTION_STRING;
}

// Drops the found flag of getOption: a missing option and an empty one both give empty text.
std::string Configuration::optionText(const std::string& tool, const std::string& key) const {
    std::string text;
    getOption(tool, key, text);
    return text;
}

bool Configuration::optionBool(const std::string& tool, const std::string& key) const {
    bool b = false;
    getOptionBool(tool, key, b);
    return b;
}

namespace {

// Carries three output settings across a copy of options, so that a configuration does not take
// over the output folder and file names of its source. A missing option is held as empty text.
struct SavedOutputs {
    std::string of, outputdir, outfile;
    explicit SavedOutputs(const Configuration& c)
        : of(c.optionText(tools::LINKER, "of")),
          outputdir(c.optionText(tools::GENERAL, "outputdir")),
          outfile(c.optionText(tools::LIBRARIAN, "outfile")) {}
    void restore(Configuration& c) const {
        c.setOption(tools::LINKER, "of", of);
        c.setOption(tools::GENERAL, "outputdir", outputdir);
        c.setOption(tools::LIBRARIAN, "outfile", outfile);
    }
};

}  // namespace

bool Configuration::copyOptionsKeepOutputs(const Configuration& other) {
    // Has to be taken before the tool list is replaced, because the values are read from the old
    // list. The configuration's name is not part of the copy.
    const SavedOutputs saved(*this);
    m_tools.reset(other.m_tools ? new ToolList(*other.m_tools) : nullptr);
    saved.restore(*this);
    return true;
}

bool Configuration::copyOptions(const Configuration& other, const OptionPairs& pairs) {
    const SavedOutputs saved(*this);
    bool all = true;
    // Each pair is tried even after one has failed; false means that at least one option was
    // missing on either side. A pair that names a saved output counts as copied, but restore puts
    // the old value back.
    for (const auto& [tool, key] : pairs) {
        std::string value;
        if (!other.getOption(tool, key, value) || !setOption(tool, key, value)) all = false;
    }
    saved.restore(*this);
    return all;
}

void Configuration::setDefaultOutputPaths(const std::string& name, const std::string& projectName) {
    std::string folderName = name;
    // A name that cannot be made into an identifier uses the folder Output, while m_name below
    // still gets the name as given.
    if (!XuString::toIdentifier(folderName)) folderName = "Output";
    std::string folder = "./" + folderName;
    XuPath::addTrailingSeparator(folder);
    setOption(tools::GENERAL, "outputdir", folder);
    m_name = name;
    // With the name Debug, the project demo and a slash as separator, outputdir is ./Debug/, of
    // becomes ./Debug/demo and outfile ./Debug/demo.lib. Without a project name the last two keep
    // their values.
    if (!projectName.empty()) {
        setOption(tools::LINKER, "of", folder + projectName);
        setOption(tools::LIBRARIAN, "outfile", folder + projectName + ".lib");
    }
}

bool Configuration::writeXml(std::string& out) const {
    out += "<configuration name=\"" + projectxml::encodeAttribute(m_name) + "\" >\n";
    if (m_tools && !m_tools->writeXml(out)) return false;
    out += "</configuration>\n";
    return true;
}

bool Configuration::readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) {
    projectxml::Element e;
    if (!projectxml::open(xml, "configuration", e) || !e.attribute("name", m_name)) return false;
    for (const XuXmlTextEntry& c : e.children) {
        if (!XuString::equalsNoCase(c.name, "tools")) continue;
        if (!m_tools) m_tools = std::make_unique<ToolList>();
        // ToolList::readXml empties the list first, so if several tools elements follow each
        // other, the last one counts.
        if (!m_tools->readXml(projectxml::child(xml, c), modifiedBy, createdBy)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// ConfigurationList

ConfigurationList& ConfigurationList::operator=(const ConfigurationList& other) {
    if (this == &other) return *this;
    m_configurations.clear();
    for (const auto& c : other.m_configurations) m_configurations.push_back(std::make_unique<Configuration>(*c));
    return *this;
}

Configuration* ConfigurationList::find(const std::string& name) const {
    for (const auto& c : m_configurations)
        if (XuString::equalsNoCase(c->getName(), name)) return c.get();
    return nullptr;
}

// Stores a copy, so later changes to the argument do not reach the list; find gives access to the
// stored one. Names that differ just in letter case count as the same.
bool ConfigurationList::add(const Configuration& configuration) {
    if (find(configuration.getName())) return false;
    m_configurations.push_back(std::make_unique<Configuration>(configuration));
    return true;
}

void ConfigurationList::getNames(std::vector<std::string>& names) const {
    names.clear();
    for (const auto& c : m_configurations) names.push_back(c->getName());
}

// Deletes the configuration, so pointers that find returned for it become invalid, while those to
// the others stay good. Stopping at the first match is enough, as add refuses a second
// configuration of the same name.
void ConfigurationList::remove(const std::string& name) {
    for (auto it = m_configurations.begin(); it != m_configurations.end(); ++it)
        if (XuString::equalsNoCase((*it)->getName(), name)) {
            m_configurations.erase(it);
            return;
        }
}

bool ConfigurationList::writeXml(std::string& out) const {
    out += "<configurations>\n";
    for (const auto& c : m_configurations)
        if (!c->writeXml(out)) return false;
    out += "</configurations>\n";
    return true;
}

bool ConfigurationList::readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) {
    clear();
    projectxml::Element e;
    if (!projectxml::open(xml, "configurations", e)) return false;
    for (const XuXmlTextEntry& c : e.children) {
        if (!XuString::equalsNoCase(c.name, "configuration")) continue;
        Configuration configuration;
        if (!configuration.readXml(projectxml::child(xml, c), modifiedBy, createdBy)) return false;
        add(configuration);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Define lists

std::string defineName(const std::string& name, int mode) {
    // The mode sets the form of a define: 0 leaves the name as it is, 1 puts an underscore before
    // it, and 2 also appends =1. With a family number other than 0, abc becomes _ABC in mode 1 and
    // _ABC=1 in mode 2.
    if (mode == 0) return name;
    if (name.empty()) return std::string();
    std::string define = "_" + name;
    if (mode == 2) define += "=1";
    if (projectservices::familyNumber() != 0) XuString::toUpper(define);
    return define;
}

bool replaceDefine(std::string& list, const std::string& oldDefine, const std::string& newDefine) {
    // An empty search text counts as handled: the list stays as it is, and replaceOrAddDefine does
    // not append the new define.
    if (oldDefine.empty()) return true;
    std::vector<std::string> defines;
    XuString::tokenize(list, defines, ",");
    // An old define that ends in an equals sign matches whatever value follows it. Replacing "a="
    // by "C" turns "A=1,B" into "C,B"; without the sign the whole entry has to match. Case is
    // ignored in both forms.
    const bool prefix = oldDefine.back() == '=';
    bool matched = false;
    std::vector<std::string> rebuilt;
    for (const std::string& d : defines) {
        const bool match = prefix ? XuString::equalsNoCase(XuString::left(d, oldDefine.size()), oldDefine)
                                  : XuString::equalsNoCase(d, oldDefine);
        if (!match) {
            rebuilt.push_back(d);
            continue;
        }
        matched = true;
        // An empty new define drops the entry, which is how removeDefine works. If several entries
        // match, each of them is replaced.
        if (!newDefine.empty()) rebuilt.push_back(newDefine);
    }
    // False leaves list untouched and tells replaceOrAddDefine that the new define still has to be
    // appended.
    if (!matched) return false;
    list = XuString::join(rebuilt, ",");
    return true;
}

void appendDefine(std::string& list, const std::string& define) {
    if (define.empty()) return;
    std::vector<std::string> defines;
    XuString::tokenize(list, defines, ",");
    for (const std::string& d : defines)
        if (d == define) return;
    if (!list.empty()) list += ",";
    list += define;
}

void getCpuDefines(std::vector<std::string>& defines, const std::string& cpu) {
    defines.clear();
    CoreRef core;
    XCpu* c = core->getCpuRegistry()->getCpu(cpu);
    if (!c) return;
    std::string text;
    c->getStringValue(XVAL_ADDITIONAL_DEFINES, text);
    std::vector<std::string> pieces;
    XuString::tokenize(text, pieces, ",");
    for (std::string& p : pieces) {
        // The pieces may have spaces after the commas. Without the trim, "A, B" would give a
        // second define with a leading space that matches no entry in a list.
        XuString::trim(p, " ");
        defines.push_back(p);
    }
}

void replaceOrAddDefine(std::string& list, const std::string& oldDefine, const std::string& newDefine, int mode) {
    const std::string from = mode != 0 ? defineName(oldDefine, mode) : oldDefine;
    const std::string to = mode != 0 ? defineName(newDefine, mode) : newDefine;
    if (!replaceDefine(list, from, to)) appendDefine(list, to);
}

// Moves a define list from one CPU to another: the old CPU's additional defines go, the CPU and
// family names are replaced or added, and the new CPU's additional defines are appended. In mode 1
// with a family number above 1, "DEBUG" becomes "DEBUG,_ABC,_FAM,_E1" for a CPU abc of family fam
// with the additional define E1.
void replaceCpuDefines(std::string& list, const std::string& oldCpu, const std::string& newCpu, int mode) {
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    std::vector<std::string> defines;
    getCpuDefines(defines, oldCpu);
    for (const std::string& d : defines) replaceDefine(list, defineName(d, mode), std::string());
    // In mode 1 the CPU name is handled for each family; in other modes it is left out when the
    // family number is 1, and just the family and the additional defines follow.
    if (mode == 1 || cpus->getFamilyNumber() != 1) replaceOrAddDefine(list, oldCpu, newCpu, mode);
    std::string oldFamily, newFamily;
    cpus->getCpuFamilyOf(oldCpu, oldFamily);
    cpus->getCpuFamilyOf(newCpu, newFamily);
    XuString::toUpper(oldFamily);
    XuString::toUpper(newFamily);
    replaceOrAddDefine(list, oldFamily, newFamily, mode);
    // defines is refilled for the new CPU. This comes after the removal above, so a define shared
    // by both CPUs is taken out first and then put back at the end of the list.
    getCpuDefines(defines, newCpu);
    for (const std::string& d : defines) appendDefine(list, defineName(d, mode));
}

void addDefine(std::string& list, const std::string& name, int mode) { appendDefine(list, defineName(name, mode)); }

// Unlike replaceOrAddDefine, this adds nothing when the old define is not in the list.
void renameDefine(std::string& list, const std::string& oldName, const std::string& newName, int mode) {
    if (mode != 0) replaceDefine(list, defineName(oldName, mode), defineName(newName, mode));
    else replaceDefine(list, oldName, newName);
}

// The name has to be given with the mode in which it was added: in mode 1 the search is for _NAME,
// which does not match an entry _NAME=1.
void removeDefine(std::string& list, const std::string& name, int mode) {
    replaceDefine(list, defineName(name, mode), std::string());
}
