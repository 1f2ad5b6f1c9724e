// The language settings of the IDE's read-only text panes (the output pages
// and the debugger's text windows), one per editor language and by the same
// profile section: the font, the tab size and auto-indent, and the colours
// of named items. The editor options page pushes the editor's settings into
// them when the user confirms the options; the panes listen for changes.
//
// A configuration is made on first request from the maker registered for
// its name (the application registers one per editor language); a name
// without a maker has none.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct KitColourItem {
    std::string name;
    uint32_t foreground = 0;
    uint32_t background = 0xFFFFFF;
    bool foregroundAutomatic = false;
    bool backgroundAutomatic = false;
};

class KitLanguageConfig {
public:
    explicit KitLanguageConfig(std::string name) : m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }

    void setAutoIndent(bool on) { autoIndent = on; }
    void setBold(bool on) { bold = on; }
    void setItalic(bool on) { italic = on; }
    void setFaceName(const std::string& face) { faceName = face; }
    void setSize(int points) { size = points; }
    void setTabSize(int columns) { tabSize = columns; }
    std::vector<KitColourItem>& colourItems() { return items; }
    // The changes are made: every listener of the configuration hears of it.
    void takeChanges();

    bool autoIndent = true;
    bool bold = false;
    bool italic = false;
    std::string faceName;
    int size = 10;
    int tabSize = 4;
    std::vector<KitColourItem> items;
    // How often the changes were taken.
    int changesTaken = 0;

private:
    std::string m_name;
};

class KitLanguages {
public:
    using Maker = std::function<std::unique_ptr<KitLanguageConfig>(const std::string& name)>;
    using Listener = std::function<void(const KitLanguageConfig&)>;

    static void registerMaker(const std::string& name, Maker maker);
    // The configuration of the name (made now from its maker when needed);
    // null without a maker.
    static KitLanguageConfig* find(const std::string& name);
    // The change handler of the name, run before its changes are taken.
    static void registerChangeHandler(const std::string& name, std::function<void(KitLanguageConfig&)> handler);
    static void runChangeHandler(const std::string& name);
    // Listeners of a configuration's taken changes; the id removes it.
    static int addListener(const std::string& name, Listener listener);
    static void removeListener(int id);
    // Everything forgotten (tests, and the application's end).
    static void reset();

private:
    friend class KitLanguageConfig;
    static void notify(const KitLanguageConfig& config);
};

// The maker of the application's editor languages: the configuration of a
// language section with one colour item per colour group of the language,
// as EditorLangConfig holds it when the configuration is first asked for.
std::unique_ptr<KitLanguageConfig> makeKitLanguageFromEditor(const std::string& section);
