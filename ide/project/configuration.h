// Tools and build configurations: ConfigurationList -> Configuration ->
// ToolList -> Tool -> OptionList (option.h).
//
// Every other part of the IDE reaches an option through a configuration, by
// tool name and option key, both compared ignoring letter case. Setters
// never create options. Copies are deep. The free functions edit define
// lists, the comma-separated texts of the Compiler and Assembler "define"
// options.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "option.h"

class Tool : public IXmlPersistable {
public:
    Tool() : m_options(std::make_unique<OptionList>()) {}
    explicit Tool(const std::string& name) : m_options(std::make_unique<OptionList>()), m_name(name) {}
    Tool(const Tool& other) { *this = other; }
    Tool& operator=(const Tool& other);

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    OptionList* getOptions() const { return m_options.get(); }

private:
    std::unique_ptr<OptionList> m_options;
    std::string m_name;
};

class ToolList : public IXmlPersistable {
public:
    ToolList() = default;
    ToolList(const ToolList& other) { *this = other; }
    ToolList& operator=(const ToolList& other);

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;

    bool add(const Tool& tool);
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    void getNames(std::vector<std::string>& names) const;
    Tool* find(const std::string& name) const;
    void clear() { m_tools.clear(); }
    const std::vector<std::unique_ptr<Tool>>& tools() const { return m_tools; }

private:
    std::vector<std::unique_ptr<Tool>> m_tools;
};

using OptionPairs = std::vector<std::pair<std::string, std::string>>;  // (tool, option key)

class Configuration : public IXmlPersistable {
public:
    Configuration() : m_tools(std::make_unique<ToolList>()) {}
    explicit Configuration(const std::string& name);
    Configuration(const Configuration& other) { *this = other; }
    Configuration& operator=(const Configuration& other);

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    ToolList* getToolList() const { return m_tools.get(); }

    Option* findOption(const std::string& tool, const std::string& key) const;
    bool hasTool(const std::string& tool) const { return m_tools && m_tools->contains(tool); }
    bool hasOption(const std::string& tool, const std::string& key) const { return findOption(tool, key) != nullptr; }
    bool setOption(const std::string& tool, const std::string& key, const std::string& text);
    bool setOptionBool(const std::string& tool, const std::string& key, bool b);
    bool setOptionInt(const std::string& tool, const std::string& key, long n);
    bool getOption(const std::string& tool, const std::string& key, std::string& text) const;
    bool getOptionInt(const std::string& tool, const std::string& key, int& n) const;
    bool getOptionLong(const std::string& tool, const std::string& key, long& n) const;
    bool getOptionBool(const std::string& tool, const std::string& key, bool& b) const;
    int getOptionType(const std::string& tool, const std::string& key) const;
    // The option's text, "" when missing.
    std::string optionText(const std::string& tool, const std::string& key) const;
    // The option's truth value, false when missing.
    bool optionBool(const std::string& tool, const std::string& key) const;

    // Both keep this configuration's General "outputdir", Linker "of" and
    // Librarian "outfile".
    bool copyOptionsKeepOutputs(const Configuration& other);
    bool copyOptions(const Configuration& other, const OptionPairs& pairs);
    // "./<name as identifier>/" as the output folder ("./Output/" when
    // nothing is left), and the linker and librarian outputs in it.
    void setDefaultOutputPaths(const std::string& name, const std::string& projectName);

private:
    std::string m_name;
    std::unique_ptr<ToolList> m_tools;
};

class ConfigurationList : public IXmlPersistable {
public:
    ConfigurationList() = default;
    ConfigurationList(const ConfigurationList& other) { *this = other; }
    ConfigurationList& operator=(const ConfigurationList& other);

    bool writeXml(std::string& out) const override;
    bool readXml(const std::string& xml, const std::string& modifiedBy, const std::string& createdBy) override;

    bool add(const Configuration& configuration);
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    void getNames(std::vector<std::string>& names) const;
    Configuration* find(const std::string& name) const;
    void remove(const std::string& name);
    void clear() { m_configurations.clear(); }
    std::size_t size() const { return m_configurations.size(); }

private:
    std::vector<std::unique_ptr<Configuration>> m_configurations;
};

// Define lists. Modes: 0 the name as given; 1 "_NAME"; 2 "_NAME=1" (upper
// case unless the current family group is number 0).
std::string defineName(const std::string& name, int mode);
bool replaceDefine(std::string& list, const std::string& oldDefine, const std::string& newDefine);
void appendDefine(std::string& list, const std::string& define);
void getCpuDefines(std::vector<std::string>& defines, const std::string& cpu);
void replaceOrAddDefine(std::string& list, const std::string& oldDefine, const std::string& newDefine, int mode);
void replaceCpuDefines(std::string& list, const std::string& oldCpu, const std::string& newCpu, int mode);
void addDefine(std::string& list, const std::string& name, int mode);
void renameDefine(std::string& list, const std::string& oldName, const std::string& newName, int mode);
void removeDefine(std::string& list, const std::string& name, int mode);
