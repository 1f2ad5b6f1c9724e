// Option and OptionList: one named setting of one tool, and the ordered
// options of a tool.
//
// An option keeps its value as text; its type (string, integer, boolean)
// decides how the text converts to numbers and truth values, and its change
// action how much of the project a change requires to be rebuilt (the
// numbers grow with the work: none, build, assemble, compile, rebuild).
// Names are looked up ignoring letter case; a list never holds two options
// of one name.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "persistable.h"

enum OptionType { OPTION_STRING = 0, OPTION_INTEGER = 1, OPTION_BOOLEAN = 2 };
enum ChangeAction { CHANGE_NONE = 0, CHANGE_BUILD = 1, CHANGE_ASSEMBLE = 2, CHANGE_COMPILE = 3, CHANGE_REBUILD = 4 };

std::string optionTypeName(int type);
int optionTypeFromName(const std::string& text);
std::string changeActionName(int action);
int changeActionFromName(const std::string& text);

class Option : public IXmlPersistable {
public:
    Option() = default;
    Option(const std::string& name, const std::string& description, int type, int changeAction);
    Option(const std::string& name, const std::string& value, const std::string& description, int changeAction);
    Option(const Option& other) = default;
    // Copies nothing when the options are equal (description aside).
    Option& operator=(const Option& other);
    bool operator==(const Option& other) const;

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    int getType() const { return m_type; }
    void setType(int type);
    int getChangeAction() const { return m_changeAction; }
    void setChangeAction(int action) { m_changeAction = action; }
    const std::string& getDescription() const { return m_description; }
    void setDescription(const std::string& text) { m_description = text; }

    void setValue(const std::string& text);
    void setIntValue(long n);
    void setBoolValue(bool b);
    std::string getValue() const;
    int getIntValue() const;
    long getLongValue() const;
    bool getBoolValue() const;
    // The stored text as it is.
    const std::string& rawValue() const { return m_value; }

private:
    std::string m_name;
    std::string m_value;
    int m_type = OPTION_STRING;
    int m_changeAction = CHANGE_NONE;
    std::string m_description;
};

class OptionList : public IXmlPersistable {
public:
    OptionList() = default;
    OptionList(const OptionList& other) { *this = other; }
    OptionList& operator=(const OptionList& other);

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;

    // False (nothing changes) when an option of that name is present.
    bool add(const Option& option);
    // Puts a copy of option in the place of the first option named name.
    bool replace(const std::string& name, const Option& option);
    // Sets the value of the option named name through its own type rules.
    bool setValueFrom(const std::string& name, const Option& option);
    // Every option of other sets the value of its namesake here; false when
    // any name was missing (the others are still applied).
    bool overrideValues(const OptionList& other);
    Option* find(const std::string& name) const;
    void getValueMap(std::map<std::string, std::string>& map) const;
    void clear() { m_options.clear(); }
    std::size_t size() const { return m_options.size(); }
    const std::vector<std::unique_ptr<Option>>& options() const { return m_options; }

private:
    std::vector<std::unique_ptr<Option>> m_options;
};
