// Options: the value rules, the option element and the option list.
#include "option.h"

#include <cstdio>
#include <cstdlib>

#include "projectxml.h"
#include "xustring.h"

namespace {

// Only an empty text, "false" in any letter case and exactly "0" count as false; "00" or "no"
// count as true.
bool isFalseText(const std::string& text) {
    return text.empty() || XuString::equalsNoCase(text, "false") || text == "0";
}

// The C library's scan of a decimal number at the start of the text.
long scanDecimal(const std::string& text) {
    // Trailing text is ignored and a text without a leading number gives 0: "12abc" gives 12,
    // "abc" gives 0.
    long value = 0;
    return std::sscanf(text.c_str(), "%ld", &value) == 1 ? value : 0;
}

}  // namespace

std::string optionTypeName(int type) {
    switch (type) {
        case OPTION_INTEGER: return "integer";
        case OPTION_BOOLEAN: return "boolean";
        default: return "string";
    }
}

int optionTypeFromName(const std::string& text) {
    if (XuString::equalsNoCase(text, "integer")) return OPTION_INTEGER;
    if (XuString::equalsNoCase(text, "boolean")) return OPTION_BOOLEAN;
    return OPTION_STRING;
}

std::string changeActionName(int action) {
    switch (action) {
        case CHANGE_BUILD: return "build";
        case CHANGE_ASSEMBLE: return "assemble";
        case CHANGE_COMPILE: return "compile";
        case CHANGE_REBUILD: return "rebuild";
        default: return "none";
    }
}

// Accepts the names changeActionName writes, in any letter case; an unknown name becomes
// CHANGE_NONE instead of an error.
int changeActionFromName(const std::string& text) {
    if (XuString::equalsNoCase(text, "assemble")) return CHANGE_ASSEMBLE;
    if (XuString::equalsNoCase(text, "compile")) return CHANGE_COMPILE;
    if (XuString::equalsNoCase(text, "build")) return CHANGE_BUILD;
    if (XuString::equalsNoCase(text, "rebuild")) return CHANGE_REBUILD;
    return CHANGE_NONE;
}

// ---------------------------------------------------------------------------
// Option

Option::Option(const std::string& name, const std::string& description, int type, int changeAction)
    : m_name(name), m_type(type), m_changeAction(changeAction), m_description(description) {}

Option::Option(const std::string& name, const std::string& value, const std::string& description, int changeAction)
    : m_name(name), m_value(value), m_type(OPTION_STRING), m_changeAction(changeAction), m_description(description) {}

Option& Option::operator=(const Option& other) {
    if (*this == other) return *this;
    m_value = other.m_value;
    m_type = other.m_type;
    m_changeAction = other.m_changeAction;
    m_name = other.m_name;
    m_description = other.m_description;
    return *this;
}

// Names compare with letter case here, unlike the list lookup: "Speed" and "speed" are unequal
// options, yet find treats them as one name.
bool Option::operator==(const Option& other) const {
    return m_name == other.m_name && m_value == other.m_value && m_type == other.m_type &&
           m_changeAction == other.m_changeAction;
}

void Option::setType(int type) {
    // The type must change first, because setValue converts by m_type. Turning a string "5" into a
    // boolean stores "true", while "0" or an empty text becomes "false"; the other types keep the
    // text as it is.
    m_type = type;
    setValue(m_value);
}

void Option::setValue(const std::string& text) {
    if (m_type == OPTION_BOOLEAN) setBoolValue(!isFalseText(text));
    else m_value = text;
}

void Option::setIntValue(long n) {
    if (m_type == OPTION_BOOLEAN) setBoolValue(n != 0);
    else m_value = std::to_string(n);
}

// An integer stores "1" or "0"; a string stores the words, which getLongValue turns back into 1
// and 0.
void Option::setBoolValue(bool b) {
    if (m_type == OPTION_INTEGER) m_value = b ? "1" : "0";
    else m_value = b ? "true" : "false";
}

std::string Option::getValue() const {
    // A boolean that was never set reads as "false", while rawValue still returns the empty text.
    if (m_type == OPTION_BOOLEAN && m_value.empty()) return "false";
    return m_value;
}

long Option::getLongValue() const {
    if (m_value.empty()) return 0;
    if (m_type == OPTION_BOOLEAN) return XuString::equalsNoCase(m_value, "false") ? 0 : 1;
    // The words are tested before the scan, which would give 0 for "true". Other strings go by
    // their leading number, so "12px" gives 12.
    if (m_type == OPTION_STRING) {
        if (XuString::equalsNoCase(m_value, "false")) return 0;
        if (XuString::equalsNoCase(m_value, "true")) return 1;
    }
    return scanDecimal(m_value);
}

int Option::getIntValue() const { return static_cast<int>(getLongValue()); }

bool Option::getBoolValue() const {
    // An integer goes by its number, so "0" and "00" are false. Text that does not start with a
    // number falls through to the word test, where a string "0" is true, since only empty and
    // "false" are false there.
    if (m_type == OPTION_INTEGER) {
        long value = 0;
        if (std::sscanf(m_value.c_str(), "%ld", &value) == 1) return value != 0;
    }
    return !(m_value.empty() || XuString::equalsNoCase(m_value, "false"));
}

bool Option::writeXml(std::string& out) const {
    out += "<option name=\"" + projectxml::encodeAttribute(m_name) + "\" type=\"" + optionTypeName(m_type) +
           "\" change-action=\"" + changeActionName(m_changeAction) + "\">";
    // An empty integer or boolean is written as its default, so it reads back as "0" or "false";
    // an empty string leaves the element without text.
    if (!m_value.empty()) out += projectxml::encodeText(m_value);
    else if (m_type == OPTION_INTEGER) out += "0";
    else if (m_type == OPTION_BOOLEAN) out += "false";
    out += "</option>\n";
    return true;
}

bool Option::readXml(const std::string& xml, const std::string&, const std::string&) {
    projectxml::Element e;
    if (!projectxml::open(xml, "option", e)) return false;
    std::string name, type, action;
    // The three attributes are checked before a member is changed, so a failed read leaves the
    // option as it was.
    if (!e.attribute("name", name) || !e.attribute("type", type) || !e.attribute("change-action", action)) return false;
    m_name = name;
    m_type = optionTypeFromName(type);
    m_changeAction = changeActionFromName(action);
    // The type is already set here, as the boolean conversion needs it. With several text children
    // the last one wins; with none the old value stays, which is empty for the new Option that
    // OptionList::readXml passes.
    for (const XuXmlTextEntry& c : e.children) {
        if (!projectxml::isText(c)) continue;
        m_value = projectxml::text(xml, c);
        if (m_type == OPTION_BOOLEAN) m_value = isFalseText(m_value) ? "false" : "true";
    }
    return true;
}

// ---------------------------------------------------------------------------
// OptionList

OptionList& OptionList::operator=(const OptionList& other) {
    // Without this test, self-assignment would clear the options it is about to copy.
    if (this == &other) return *this;
    m_options.clear();
    m_options.reserve(other.m_options.size());
    for (const auto& o : other.m_options) m_options.push_back(std::make_unique<Option>(*o));
    return *this;
}

// The list keeps ownership of the result. The pointer survives later adds, since only the
// unique_ptr moves, but not replace, clear or assignment to the list.
Option* OptionList::find(const std::string& name) const {
    for (const auto& o : m_options)
        if (XuString::equalsNoCase(o->getName(), name)) return o.get();
    return nullptr;
}

bool OptionList::add(const Option& option) {
    if (find(option.getName())) return false;
    m_options.push_back(std::make_unique<Option>(option));
    return true;
}

bool OptionList::replace(const std::string& name, const Option& option) {
    for (auto& o : m_options)
        if (XuString::equalsNoCase(o->getName(), name)) {
            // The entry keeps its position but takes the name carried by option, which may differ
            // from the one searched for.
            o = std::make_unique<Option>(option);
            return true;
        }
    return false;
}

bool OptionList::setValueFrom(const std::string& name, const Option& option) {
    Option* target = find(name);
    if (!target) return false;
    // Passes getValue, not the raw text, so an unset boolean arrives as "false". The target keeps
    // its type and change action: "5" set on a boolean target becomes "true".
    target->setValue(option.getValue());
    return true;
}

bool OptionList::overrideValues(const OptionList& other) {
    bool all = true;
    for (const auto& o : other.m_options)
        if (!setValueFrom(o->getName(), *o)) all = false;
    return all;
}

void OptionList::getValueMap(std::map<std::string, std::string>& map) const {
    map.clear();
    // Keys keep their stored spelling, and the map sorts them, so the order of the list is lost.
    for (const auto& o : m_options) map[o->getName()] = o->getValue();
}

bool OptionList::writeXml(std::string& out) const {
    out += "<options>\n";
    for (const auto& o : m_options)
        if (!o->writeXml(out)) return false;
    out += "</options>\n";
    return true;
}

bool OptionList::readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) {
    // The old options go before the text is checked, so a failed open leaves the list empty, and a
    // bad option leaves those read before it.
    clear();
    projectxml::Element e;
    if (!projectxml::open(xml, "options", e)) return false;
    for (const XuXmlTextEntry& c : e.children) {
        if (!XuString::equalsNoCase(c.name, "option")) continue;
        Option option;
        if (!option.readXml(projectxml::child(xml, c), modifiedBy, createdBy)) return false;
        // The result of add is ignored on purpose of uniqueness: of "Speed" followed by "speed",
        // the first stays and the second is dropped without failing the read.
        add(option);
    }
    return true;
}
