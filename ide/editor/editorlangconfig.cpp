// The editor language settings: the language INI files, the profile
// overrides and the general editor settings.
#include "editorlangconfig.h"

#include <algorithm>
#include <cstdlib>

#include "editorframe.h"
#include "editorprofile.h"
#include "ini.h"
#include "xinstall.h"
#include "xupath.h"
#include "xustring.h"

namespace vf = velmora::formats;

namespace {

IEditorProfile* g_profile = nullptr;
IEditorFrame* g_frame = nullptr;

// The platform profile functions give at most 5119 characters of a value.
constexpr std::size_t kValueLimit = 5119;
// Key names are read in one piece of 5120 bytes, each name with its zero.
constexpr std::size_t kKeyNamesLimit = 5120;
// The editor control knows 256 styles, so no language needs more colour
// groups; a larger "NumGroups" (a damaged file, or a number that wrapped) is
// read as this many instead of filling memory with empty groups.
constexpr int32_t kColorGroupLimit = 256;

// One language INI file, read once. Missing or empty values count as absent.
class LanguageIni {
public:
    explicit LanguageIni(const std::string& path) { m_ini.load(path); }

    std::string text(const std::string& section, const std::string& key, const std::string& def) const {
        std::string value;
        if (!m_ini.getString(section, key, value) || value.empty()) return def;
        if (value.size() > kValueLimit) value.resize(kValueLimit);
        return value;
    }
    int32_t number(const std::string& section, const std::string& key, int32_t def) const {
        std::string value;
        // Key names are compared without their surrounding blanks, as the
        // file's own are read ("BackColorAutomatic " names the key written
        // "BackColorAutomatic =0").
        if (!m_ini.getString(section, XuString::trimmed(key, " \t"), value) || value.empty()) return def;
        return vf::profileIntOf(value);
    }
    bool flag(const std::string& section, const std::string& key, int32_t def) const {
        return number(section, key, def) != 0;
    }
    std::vector<std::string> keyNames(const std::string& section) const {
        std::vector<std::string> names;
        std::size_t used = 0;
        for (const std::string& key : m_ini.keyList(section)) {
            if (used + key.size() + 1 > kKeyNamesLimit) break;
            used += key.size() + 1;
            names.push_back(key);
        }
        return names;
    }

private:
    vf::IniFile m_ini;
};

bool sameNoCase(const std::string& a, const std::string& b) { return XuString::equalsNoCase(a, b); }

int32_t profileInt(const std::string& section, const std::string& key, int32_t def) {
    return g_profile ? g_profile->getInt(section, key, def) : def;
}

std::string profileText(const std::string& section, const std::string& key, const std::string& def) {
    return g_profile ? g_profile->getString(section, key, def) : def;
}

void writeInt(const std::string& section, const std::string& key, int32_t value) {
    if (g_profile) g_profile->setInt(section, key, value);
}

void writeText(const std::string& section, const std::string& key, const std::string& value) {
    if (g_profile) g_profile->setString(section, key, value);
}

}  // namespace

IEditorProfile* editorProfile() { return g_profile; }
void setEditorProfile(IEditorProfile* profile) { g_profile = profile; }
IEditorFrame* editorFrame() { return g_frame; }
void setEditorFrame(IEditorFrame* frame) { g_frame = frame; }

const char* const EditorLangConfig::SECTION_C = "Editor\\C Files";
const char* const EditorLangConfig::SECTION_ASM = "Editor\\Assembly Files";
const char* const EditorLangConfig::SECTION_HTML = "Editor\\HTML Files";
const char* const EditorLangConfig::SECTION_DEFAULT = "Editor\\Other Files and Windows";

// ---------------------------------------------------------------------------
// Number lists and colours

void parseNumberList(const std::string& text, std::vector<int32_t>& list) {
    list.clear();
    std::size_t i = 0;
    const auto separator = [](char c) { return c == ' ' || c == ',' || c == '\t' || c == '\n'; };
    while (i < text.size()) {
        while (i < text.size() && separator(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !separator(text[i])) ++i;
        if (start == i) continue;
        // Like "%d": optional sign, then the leading digits of the piece.
        const std::string piece = text.substr(start, i - start);
        std::size_t p = 0;
        if (p < piece.size() && (piece[p] == '+' || piece[p] == '-')) ++p;
        if (p >= piece.size() || piece[p] < '0' || piece[p] > '9') continue;
        list.push_back(static_cast<int32_t>(std::strtol(piece.c_str(), nullptr, 10)));
    }
}

std::string formatNumberList(const std::vector<int32_t>& list) {
    std::string text;
    for (int32_t n : list) text += std::to_string(n) + ",";
    while (!text.empty() && text.back() == ',') text.pop_back();
    return text;
}

uint32_t parseColorText(const std::string& text) {
    std::vector<int32_t> rgb;
    parseNumberList(text, rgb);
    uint32_t colour = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const int32_t v = i < rgb.size() ? ((rgb[i] % 256) + 256) % 256 : 0;
        colour |= static_cast<uint32_t>(v) << (8 * i);
    }
    return colour;
}

// ---------------------------------------------------------------------------
// EditorLanguage

void EditorLanguage::load() {
    const LanguageIni ini(iniFile);
    // Lexer.
    lexerNumber = ini.number("Lexer", "lexerno", 1);
    ignoreBackslash = ini.flag("Lexer", "ignorebackslash", 0);
    // Colour groups.
    colorGroups.clear();
    const int32_t count = std::min(ini.number("ColorGroups", "NumGroups", 0), kColorGroupLimit);
    for (int32_t i = 1; i <= count; ++i) {
        EditorColorGroup group;
        group.section = ini.text("ColorGroups", "Group" + std::to_string(i), "");
        const std::string& s = group.section;
        group.iniForeground = parseColorText(ini.text(s, "Foreground", "255,255,255"));
        group.iniForegroundAutomatic = ini.flag(s, "ForeColorAutomatic", 1);
        group.iniBackground = parseColorText(ini.text(s, "Background", "255,255,255"));
        group.iniBackgroundAutomatic = ini.flag(s, "BackColorAutomatic ", 1);
        group.displayName = ini.text(s, "DisplayName", "");
        group.configurable = ini.flag(s, "Configurable", 1);
        group.forceProfileUpdate = ini.flag(s, "ForceRegUpdate", 0);
        group.fontDefaultOnly = ini.flag(s, "FontDefaultOnly", 0);
        group.iniFaceName = ini.text(s, "FaceName", "");
        group.iniSize = ini.number(s, "Size", 1);
        group.iniItalic = ini.flag(s, "Italic", 1);
        group.iniBold = ini.flag(s, "Bold", 1);
        parseNumberList(ini.text(s, "StyleNumbers", ""), group.styleNumbers);
        colorGroups.push_back(group);
    }
    // Keywords: the key is the word, its value names the group.
    keywordGroups.clear();
    for (std::string key : ini.keyNames("Keywords")) {
        const std::string group = ini.text("Keywords", key, "Keyword");
        key.erase(0, key.find_first_not_of('#'));
        keywordGroups[group].push_back(key);
    }
    // Keyword sets: the control's keyword list each group goes to.
    keywordSets.clear();
    for (const std::string& key : ini.keyNames("KeywordColorgroups")) {
        const int32_t set = ini.number("KeywordColorgroups", key, -1);
        if (set > 0) keywordSets.emplace(key, set);
    }
    // Indentation rules.
    lookBack = ini.number("StatementIndent", "LookBack", 0);
    statementStart = {ini.text("StatementIndent", "Start", ""), ini.number("StatementIndent", "StartStyle", 0)};
    statementEnd = {ini.text("StatementIndent", "End", ""), ini.number("StatementIndent", "EndStyle", 0)};
    blockStart = {ini.text("Block", "Start", ""), ini.number("Block", "StartStyle", 0)};
    blockEnd = {ini.text("Block", "End", ""), ini.number("Block", "EndStyle", 0)};
    // Editing defaults.
    autoIndent = ini.flag("Editor", "AutoIndent", 1);
    matchCase = ini.flag("Editor", "MatchCase", 1);
    replaceTabs = ini.flag("Editor", "ReplaceTabs", 1);
    showWhitespace = ini.flag("Editor", "ShowWhitespace", 0);
    tabSize = ini.number("Editor", "TabSize", 4);
    virtualWhitespace = ini.flag("Editor", "VirtualWhitespace", 0);
}

void EditorLanguage::loadProfile() {
    if (!editorProfile()) return;
    const std::string editor = profilePrefix() + "Editor";
    autoIndent = profileInt(editor, "AutoIndent", autoIndent) != 0;
    matchCase = profileInt(editor, "MatchCase", matchCase) != 0;
    replaceTabs = profileInt(editor, "ReplaceTabs", replaceTabs) != 0;
    showWhitespace = profileInt(editor, "ShowWhitespace", showWhitespace) != 0;
    tabSize = profileInt(editor, "TabSize", tabSize);
    virtualWhitespace = profileInt(editor, "VirtualWhitespace", virtualWhitespace) != 0;

    const std::string font = profilePrefix() + "Font";
    const std::string languageFace = profileText(font, "Facename", "");
    const int32_t languageBold = profileInt(font, "Bold", -1);
    const int32_t languageSize = profileInt(font, "Size", -1);
    const int32_t languageItalic = profileInt(font, "Italic", -1);

    for (EditorColorGroup& g : colorGroups) {
        const std::string s = profilePrefix() + "Color Groups\\" + g.section;
        g.backgroundAutomatic = profileInt(s, "BackColorAutomatic", g.iniBackgroundAutomatic) != 0;
        g.background = static_cast<uint32_t>(profileInt(s, "Background", static_cast<int32_t>(g.iniBackground)));
        g.foregroundAutomatic = profileInt(s, "ForeColorAutomatic", g.iniForegroundAutomatic) != 0;
        g.foreground = static_cast<uint32_t>(profileInt(s, "Foreground", static_cast<int32_t>(g.iniForeground)));
        g.configurable = profileInt(s, "Configurable", g.configurable) != 0;
        std::string styles = profileText(s, "StyleNumbers", "");
        if (styles.empty()) styles = formatNumberList(g.styleNumbers);
        parseNumberList(styles, g.styleNumbers);
        g.fontAutomatic = profileInt(s, "FontAutomatic", 0) != 0;
        g.fontSize = profileInt(s, "Fontsize", languageSize);
        if (g.fontSize == -1) g.fontSize = g.iniSize;
        const int32_t bold = profileInt(s, "FontBold", languageBold);
        g.fontBold = bold == -1 ? g.iniBold : bold != 0;
        const int32_t italic = profileInt(s, "FontItalic", languageItalic);
        g.fontItalic = italic == -1 ? g.iniItalic : italic != 0;
        g.fontFace = profileText(s, "FontFace", languageFace);
        if (g.fontFace.empty()) g.fontFace = g.iniFaceName;
    }
}

void EditorLanguage::saveProfile() {
    if (!editorProfile()) return;
    const std::string editor = profilePrefix() + "Editor";
    writeInt(editor, "AutoIndent", autoIndent);
    writeInt(editor, "MatchCase", matchCase);
    writeInt(editor, "ReplaceTabs", replaceTabs);
    writeInt(editor, "ShowWhitespace", showWhitespace);
    writeInt(editor, "TabSize", tabSize);
    writeInt(editor, "VirtualWhitespace", virtualWhitespace);
    for (const EditorColorGroup& g : colorGroups) saveColorGroup(g);
}

void EditorLanguage::saveColorGroup(const EditorColorGroup& g) {
    const std::string s = profilePrefix() + "Color Groups\\" + g.section;
    writeInt(s, "BackColorAutomatic", g.backgroundAutomatic);
    writeInt(s, "Background", static_cast<int32_t>(g.background));
    writeInt(s, "ForeColorAutomatic", g.foregroundAutomatic);
    writeInt(s, "Foreground", static_cast<int32_t>(g.foreground));
    writeInt(s, "Configurable", g.configurable);
    writeText(s, "StyleNumbers", formatNumberList(g.styleNumbers));
    writeText(s, "FontFace", g.fontFace);
    writeInt(s, "FontSize", g.fontSize);
    writeInt(s, "FontItalic", g.fontItalic);
    writeInt(s, "FontBold", g.fontBold);
    writeInt(s, "FontAutomatic", g.fontAutomatic);
}

bool EditorLanguage::findColorGroup(const std::string& displayName, EditorColorGroup& out) const {
    for (const EditorColorGroup& g : colorGroups)
        if (sameNoCase(g.displayName, displayName)) {
            out = g;
            return true;
        }
    return false;
}

void EditorLanguage::setColorGroupStyle(const std::string& displayName, uint32_t foreground, uint32_t background,
                                        bool foregroundAutomatic, bool backgroundAutomatic, bool fontAutomatic,
                                        const std::string& face, int32_t size, bool italic, bool bold) {
    for (EditorColorGroup& g : colorGroups) {
        if (!sameNoCase(g.displayName, displayName)) continue;
        g.foreground = foreground;
        g.background = background;
        g.foregroundAutomatic = foregroundAutomatic;
        g.backgroundAutomatic = backgroundAutomatic;
        g.fontAutomatic = fontAutomatic;
        g.fontFace = face;
        g.fontSize = size;
        g.fontItalic = italic;
        g.fontBold = bold;
        if (g.forceProfileUpdate) saveColorGroup(g);
        return;
    }
}

void EditorLanguage::getKeywords(const std::string& group, std::vector<std::string>& out) const {
    for (const auto& [name, words] : keywordGroups)
        if (sameNoCase(name, group)) {
            out = words;
            return;
        }
}

void EditorLanguage::getKeywordGroups(std::map<std::string, int32_t>& out) const { out = keywordSets; }

void EditorLanguage::getStatementStart(int32_t& style, std::string& words) const {
    style = statementStart.style;
    words = statementStart.words;
}

void EditorLanguage::getStatementEnd(int32_t& style, std::string& words) const {
    style = statementEnd.style;
    words = statementEnd.words;
}

void EditorLanguage::getBlockStart(int32_t& style, std::string& words) const {
    style = blockStart.style;
    words = blockStart.words;
}

void EditorLanguage::getBlockEnd(int32_t& style, std::string& words) const {
    style = blockEnd.style;
    words = blockEnd.words;
}

// ---------------------------------------------------------------------------
// EditorLangConfig

std::string EditorLangConfig::generalSection() { return std::string(SECTION_DEFAULT) + "\\EditorGeneral"; }

std::string EditorLangConfig::foldSection() { return generalSection() + "\\FoldSettings\\"; }

void EditorLangConfig::addLanguage(const std::string& section, const std::string& iniPath, const std::string& name) {
    languages.erase(section);
    EditorLanguage& language = languages[section];
    language.name = name;
    language.iniFile = iniPath;
    language.load();
}

void EditorLangConfig::loadAll() {
    loadGeneral();
    for (auto& entry : languages) entry.second.loadProfile();
}

void EditorLangConfig::saveAll() {
    for (auto& entry : languages) entry.second.saveProfile();
}

void EditorLangConfig::loadGeneral() {
    EditorGeneralSettings s;  // the defaults without "Default.ini"
    const std::string defaults = installFolder(XFOLDER_CONFIG) + "Default.ini";
    if (XuFile::exists(defaults)) {
        const LanguageIni ini(defaults);
        const char* const g = "EditorGeneral";
        s.numberMargin = ini.number(g, "NumberMargin", 1);
        s.indentationGuide = ini.number(g, "IndentationGuide", 1);
        s.lineLengthMargin = ini.number(g, "LineLengthMargin", 1);
        s.autoIndentation = ini.number(g, "AutoIndentation", 1);
        s.autocompletion = ini.number(g, "Autocompletion", 1);
        s.callTips = ini.number(g, "CallTips", 1);
        s.leftMargin = ini.number(g, "LeftMargin", 80);
        s.unicode = ini.number(g, "Unicode", 1);
        s.lineWrap = ini.number(g, "LineWrap", 0);
        s.autoInsertBraces = ini.number(g, "AutoInsertBraces", 0);
        s.highlightPCline = ini.number(g, "HighlightPCline", 0);
        s.highlightPClineColor = static_cast<uint32_t>(ini.number(g, "HighlightPClineColor", 0xFFFF));
    }
    const std::string section = generalSection();
    s.numberMargin = profileInt(section, "NumberMargin", s.numberMargin);
    s.indentationGuide = profileInt(section, "IndentationGuide", s.indentationGuide);
    s.lineLengthMargin = profileInt(section, "LineLengthMargin", s.lineLengthMargin);
    s.autoIndentation = profileInt(section, "AutoIndentation", s.autoIndentation);
    s.autocompletion = profileInt(section, "Autocompletion", s.autocompletion);
    s.callTips = profileInt(section, "CallTips", s.callTips);
    s.leftMargin = profileInt(section, "LeftMargin", s.leftMargin);
    s.unicode = profileInt(section, "Unicode", s.unicode);
    s.lineWrap = profileInt(section, "LineWrap", s.lineWrap);
    s.autoInsertBraces = profileInt(section, "AutoInsertBraces", s.autoInsertBraces);
    s.highlightPCline = profileInt(section, "HighlightPCline", s.highlightPCline);
    s.highlightPClineColor = static_cast<uint32_t>(
        profileInt(section, "HighlightPClineColor", static_cast<int32_t>(s.highlightPClineColor)));
    const std::string fold = foldSection();
    s.fold.foldComments = profileInt(fold, "FoldComment", 1) != 0;
    s.fold.foldPreprocessor = profileInt(fold, "FoldPreproc", 1) != 0;
    s.fold.foldMargin = profileInt(fold, "FoldMargin", 1) != 0;
    s.fold.foldStyle = profileInt(fold, "FoldStyle", 0);
    generalSettings = s;
}

void EditorLangConfig::saveGeneral(const EditorGeneralSettings& s) {
    const std::string section = generalSection() + "\\";
    writeInt(section, "AutoIndentation", s.autoIndentation);
    writeInt(section, "Autocompletion", s.autocompletion);
    writeInt(section, "CallTips", s.callTips);
    writeInt(section, "IndentationGuide", s.indentationGuide);
    writeInt(section, "LineLengthMargin", s.lineLengthMargin);
    writeInt(section, "NumberMargin", s.numberMargin);
    writeInt(section, "LeftMargin", s.leftMargin);
    writeInt(section, "Unicode", s.unicode);
    writeInt(section, "LineWrap", s.lineWrap);
    writeInt(section, "AutoInsertBraces", s.autoInsertBraces);
    writeInt(section, "HighlightPCline", s.highlightPCline);
    writeInt(section, "HighlightPClineColor", static_cast<int32_t>(s.highlightPClineColor));
    const std::string fold = foldSection();
    writeInt(fold, "FoldMargin", s.fold.foldMargin);
    writeInt(fold, "FoldStyle", s.fold.foldStyle);
    writeInt(fold, "FoldComment", s.fold.foldComments);
    writeInt(fold, "FoldPreproc", s.fold.foldPreprocessor);
    generalSettings = s;
}

const EditorLanguage* EditorLangConfig::current() const {
    auto it = languages.find(currentSection);
    return it == languages.end() ? nullptr : &it->second;
}

bool EditorLangConfig::getLanguage(const std::string& section, EditorLanguage& out) const {
    auto it = languages.find(section.empty() ? currentSection : section);
    if (it == languages.end()) return false;
    out = it->second;
    return true;
}

int32_t EditorLangConfig::getLexer() const { return current() ? current()->lexerNumber : 1; }

bool EditorLangConfig::getIgnoreBackslash() const { return current() ? current()->ignoreBackslash : true; }

int32_t EditorLangConfig::getLookBack() const { return current() ? current()->lookBack : 0; }

void EditorLangConfig::getKeywordGroups(std::map<std::string, int32_t>& out) const {
    out.clear();
    if (current()) out = current()->keywordSets;
}

void EditorLangConfig::getKeywords(const std::string& group, std::vector<std::string>& out) const {
    if (current()) current()->getKeywords(group, out);
}

void EditorLangConfig::getStatementStart(int32_t& style, std::string& words) const {
    style = 0;
    words.clear();
    if (current()) current()->getStatementStart(style, words);
}

void EditorLangConfig::getStatementEnd(int32_t& style, std::string& words) const {
    style = 0;
    words = " ";
    if (current()) current()->getStatementEnd(style, words);
}

void EditorLangConfig::getBlockStart(int32_t& style, std::string& words) const {
    style = 0;
    words.clear();
    if (current()) current()->getBlockStart(style, words);
}

void EditorLangConfig::getBlockEnd(int32_t& style, std::string& words) const {
    style = 0;
    words = " ";
    if (current()) current()->getBlockEnd(style, words);
}
