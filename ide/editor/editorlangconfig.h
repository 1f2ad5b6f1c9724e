// EditorLangConfig: what the source editor knows of the languages it edits.
//
// Each language is described by an INI file of the installation's
// configuration folder ("C.ini", "ASM.ini", "HTML.ini", "Default.ini"): its
// lexer number, keyword lists, the colour groups that map the control's
// style numbers to colours and fonts, the words that drive automatic
// indentation and its editing defaults. The user's changes live in the
// application profile below the language's name and override the INI
// values. "Default.ini" also carries the installation's defaults of the
// general editor settings (margins, folding, wrapping, completion, the
// highlight of the debugger's line).
//
// One object per process (XuSingleton<EditorLangConfig>); the application
// fills it at start-up and saves it at exit. Colours are 0x00BBGGRR values;
// in the INI files a colour is "red,green,blue".
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "xumutex.h"

struct EditorColorGroup {
    uint32_t foreground = 0;
    uint32_t background = 0xFFFFFF;
    bool foregroundAutomatic = false;
    bool backgroundAutomatic = false;
    uint32_t iniForeground = 0;
    uint32_t iniBackground = 0;
    bool iniForegroundAutomatic = false;
    bool iniBackgroundAutomatic = false;
    std::string fontFace;
    int32_t fontSize = 0;
    bool fontItalic = false;
    bool fontBold = false;
    std::string iniFaceName;
    int32_t iniSize = 0;
    bool iniItalic = false;
    bool iniBold = false;
    bool fontAutomatic = true;
    std::string displayName;
    std::string section;
    bool configurable = true;
    std::vector<int32_t> styleNumbers;
    bool forceProfileUpdate = false;
    bool fontDefaultOnly = false;
};

struct EditorFoldSettings {
    bool foldMargin = true;
    int32_t foldStyle = 0;
    bool foldComments = true;
    bool foldPreprocessor = true;
};

struct EditorGeneralSettings {
    EditorFoldSettings fold;
    int32_t numberMargin = 1;
    int32_t indentationGuide = 1;
    int32_t lineLengthMargin = 1;
    int32_t autoIndentation = 1;
    int32_t autocompletion = 1;
    int32_t callTips = 1;
    int32_t leftMargin = 80;
    int32_t unicode = 1;
    int32_t lineWrap = 0;
    int32_t autoInsertBraces = 1;
    int32_t highlightPCline = 0;
    uint32_t highlightPClineColor = 0xFFFFFF;
};

// One (words, style) pair of the indentation rules.
struct EditorWordsStyle {
    std::string words;
    int32_t style = 0;
};

class EditorLanguage {
public:
    // Reads the language's INI file: lexer, colour groups, keywords, keyword
    // sets, indentation rules and editing defaults.
    void load();
    // The user's settings from the profile over the INI values, and back.
    void loadProfile();
    void saveProfile();
    void saveColorGroup(const EditorColorGroup& group);

    std::vector<EditorColorGroup> getColorGroups() const { return colorGroups; }
    bool findColorGroup(const std::string& displayName, EditorColorGroup& out) const;
    void setColorGroupStyle(const std::string& displayName, uint32_t foreground, uint32_t background,
                            bool foregroundAutomatic, bool backgroundAutomatic, bool fontAutomatic,
                            const std::string& face, int32_t size, bool italic, bool bold);

    void getKeywords(const std::string& group, std::vector<std::string>& out) const;
    void getKeywordGroups(std::map<std::string, int32_t>& out) const;
    void getStatementStart(int32_t& style, std::string& words) const;
    void getStatementEnd(int32_t& style, std::string& words) const;
    void getBlockStart(int32_t& style, std::string& words) const;
    void getBlockEnd(int32_t& style, std::string& words) const;

    // The profile section prefix of the language: its name and "\\".
    std::string profilePrefix() const { return name + "\\"; }

    std::map<std::string, std::vector<std::string>> keywordGroups;
    std::map<std::string, int32_t> keywordSets;
    std::vector<EditorColorGroup> colorGroups;
    EditorWordsStyle statementStart, statementEnd, blockStart, blockEnd;
    int32_t lookBack = 0;
    int32_t lexerNumber = 1;
    bool ignoreBackslash = false;
    std::string name;
    std::string iniFile;
    bool autoIndent = true;
    bool matchCase = true;
    bool replaceTabs = true;
    bool showWhitespace = false;
    int32_t tabSize = 4;
    bool virtualWhitespace = false;
};

class EditorLangConfig : public XuSingleton<EditorLangConfig> {
public:
    // The profile sections of the four languages.
    static const char* const SECTION_C;        // "Editor\\C Files"
    static const char* const SECTION_ASM;      // "Editor\\Assembly Files"
    static const char* const SECTION_HTML;     // "Editor\\HTML Files"
    static const char* const SECTION_DEFAULT;  // "Editor\\Other Files and Windows"

    virtual ~EditorLangConfig() = default;
    EditorLangConfig(const EditorLangConfig&) = delete;
    EditorLangConfig& operator=(const EditorLangConfig&) = delete;

    // Registers the language under its profile section (replacing one
    // registered there) and reads its INI file.
    void addLanguage(const std::string& section, const std::string& iniPath, const std::string& name);
    void loadAll();
    void saveAll();
    void loadGeneral();
    void saveGeneral(const EditorGeneralSettings& settings);

    void setCurrentLanguage(const std::string& section) { currentSection = section; }
    bool getLanguage(const std::string& section, EditorLanguage& out) const;
    int32_t getLexer() const;
    bool getIgnoreBackslash() const;
    int32_t getLookBack() const;
    void getKeywordGroups(std::map<std::string, int32_t>& out) const;
    void getKeywords(const std::string& group, std::vector<std::string>& out) const;
    void getStatementStart(int32_t& style, std::string& words) const;
    void getStatementEnd(int32_t& style, std::string& words) const;
    void getBlockStart(int32_t& style, std::string& words) const;
    void getBlockEnd(int32_t& style, std::string& words) const;

    bool getNumberMargin() const { return generalSettings.numberMargin != 0; }
    bool getLineLengthMargin() const { return generalSettings.lineLengthMargin != 0; }
    bool getUnicode() const { return generalSettings.unicode != 0; }
    bool getIndentationGuide() const { return generalSettings.indentationGuide != 0; }
    bool getAutocompletion() const { return generalSettings.autocompletion != 0; }
    bool getCallTips() const { return generalSettings.callTips != 0; }
    bool getLineWrap() const { return generalSettings.lineWrap != 0; }
    bool getAutoInsertBraces() const { return generalSettings.autoInsertBraces != 0; }
    bool getHighlightPCline() const { return generalSettings.highlightPCline != 0; }
    int32_t getLeftMargin() const { return generalSettings.leftMargin; }
    uint32_t getHighlightPClineColor() const { return generalSettings.highlightPClineColor; }
    EditorFoldSettings getFoldSettings() const { return generalSettings.fold; }

    // The general section of the profile and its fold section.
    static std::string generalSection();
    static std::string foldSection();

    std::map<std::string, EditorLanguage> languages;
    std::string currentSection;
    EditorGeneralSettings generalSettings;

private:
    friend class XuSingleton<EditorLangConfig>;
    EditorLangConfig() = default;
    const EditorLanguage* current() const;
};

// Every decimal number of the text, the numbers separated by runs of blank,
// ",", tab and line feed; a piece that is no number is skipped.
void parseNumberList(const std::string& text, std::vector<int32_t>& list);
// The numbers, each followed by ",", the trailing "," removed.
std::string formatNumberList(const std::vector<int32_t>& list);
// "r,g,b" as 0x00BBGGRR, each number modulo 256, a missing one 0.
uint32_t parseColorText(const std::string& text);
