// Fuzz target: the texts the desktop IDE reads. The first byte chooses the
// reader, the rest is its input:
//   0 an editor language file (read as the installation's INI, then asked
//     for everything the editor asks); its number lists must read back as
//     they are written;
//   1 text for a read-only pane: every line's colour runs must cover the
//     line exactly, and after the line-end repair no CR may stand without
//     its LF;
//   2 build and search output lines, each asked whether it names a location;
//   3 a stored window placement: one that reads must write and read back the
//     same.
// A broken check is reported and aborts.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "baseedit.h"
#include "editorlangconfig.h"
#include "fuzz_support.h"
#include "headless.h"
#include "mainframe.h"
#include "outputpane.h"

namespace {

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "ui_texts: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void languageFile(const std::string& text) {
    const std::string path = velmora::fuzz::writeFile("lang.ini", text);
    EditorLangConfig* config = EditorLangConfig::acquire();
    config->addLanguage("Editor\\Fuzz Files", path, "Fuzz");
    config->setCurrentLanguage("Editor\\Fuzz Files");
    std::map<std::string, int32_t> sets;
    config->getKeywordGroups(sets);
    std::vector<std::string> words;
    for (const auto& entry : sets) config->getKeywords(entry.first, words);
    int32_t style = 0;
    std::string rule;
    config->getStatementStart(style, rule);
    config->getBlockEnd(style, rule);
    EditorLanguage language;
    config->getLanguage("", language);
    for (const EditorColorGroup& group : language.getColorGroups()) {
        const std::string once = formatNumberList(group.styleNumbers);
        std::vector<int32_t> back;
        parseNumberList(once, back);
        if (formatNumberList(back) != once) fail("a number list does not read back", once);
    }
    config->languages.clear();
    EditorLangConfig::release();
}

void paneText(const std::string& text) {
    BaseEdit edit;
    edit.setText(text);
    for (int i = 0; i < edit.lineCount(); ++i) {
        const LineColours* runs = edit.colourLine(i, 0);
        if (!runs) continue;
        std::size_t covered = 0;
        for (uint32_t run : *runs) covered += runLength(run);
        if (covered != edit.lineText(i).size()) fail("colour runs do not cover their line", edit.lineText(i));
    }
    edit.repairLineEnds();
    if (edit.lineEndsRepaired()) {
        const std::string after = edit.text();
        for (std::size_t i = 0; i < after.size(); ++i)
            if (after[i] == '\r' && (i + 1 == after.size() || after[i + 1] != '\n'))
                fail("a CR without its LF after the repair", after);
    }
}

void outputLines(const std::string& text) {
    BuildOutputCtrl build(0);
    FindOutputCtrl find(2);
    find.searchFolder = velmora::fuzz::scratchFolder();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        std::string file;
        int column = 0, number = 0;
        build.parseLocation(line, file, column, number);
        find.parseLocation(line, file, column, number);
        start = end + 1;
    }
}

void placement(const std::string& text) {
    WindowPlacement p;
    if (!parseWindowPlacement(text, p)) return;
    const std::string once = formatWindowPlacement(p);
    WindowPlacement again;
    if (!parseWindowPlacement(once, again) || formatWindowPlacement(again) != once)
        fail("a placement does not read back as written", once);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    static HeadlessIde* ide = new HeadlessIde(false);  // lives as long as the process
    (void)ide;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0: languageFile(text); break;
        case 1: paneText(text); break;
        case 2: outputLines(text); break;
        default: placement(text); break;
    }
    velmora::fuzz::clearScratch();
    return 0;
}
