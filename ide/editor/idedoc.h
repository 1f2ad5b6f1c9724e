// IDEDoc: the document of every source window (C and assembly sources,
// HTML pages, any other text file). Around the editor document base it
// tells the workspace bar and the recent files about its file, keeps the
// control read-only for a read-only file, sets the control up for the
// file's language from the editor language settings, feeds the control's
// identifier index with the file or the project's files, keeps the
// breakpoints' line numbers in step with saves and closes, asks before a
// modified file is closed, and answers the source view's questions about
// markers and per-line values.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "editorview.h"

class IDEDoc : public CEditorDoc {
public:
    IDEDoc() = default;

    bool onNewDocument() override;
    bool onOpenDocument(const std::string& path) override;
    bool onSaveDocument(const std::string& path) override;
    void onCloseDocument() override;
    bool doSave(const std::string& path, bool replace) override;
    // Saves without asking when modified; true when nothing is left unsaved.
    bool saveModified() override;
    bool canCloseFrame() override { return true; }
    bool isModified() override;
    void setUpLanguage(const std::string& path) override;
    bool onCmdMsg(int command) override;

    // The control set up for the language registered under section
    // ("Editor\\C Files"); extension plays no part.
    void configureEditor(const std::string& section, const std::string& extension);
    // The further panes of a split source window: controls showing the same
    // text, each set up for the document's language now and whenever the
    // language is set up again. The caller removes a pane before it goes.
    void addPane(EditHostCtrl* pane);
    void removePane(EditHostCtrl* pane);
    const std::vector<EditHostCtrl*>& panes() const { return m_panes; }
    // For a modified document asks "Save changes to document [%s]?" (unless
    // quiet) and saves on Yes: 2 yes (saved) or not modified, 4 no, 1 cancel
    // (also when the save failed, so that the close stops).
    int saveModifiedPrompt(bool quiet);
    // File > Close.
    void onFileClose();
    void setReadOnly(bool readOnly);
    long getLineCount();
    bool hasMarker(long line, int marker);
    bool setMarker(long line, int marker, bool on);
    // A line's breakpoint group; 0 for none. The old value comes back.
    int32_t setLineTag(long line, int32_t value);
    int32_t getLineTag(long line);
    // Feeds the control's identifier index after the file was opened.
    void updateCompletionDatabase(const std::string& path);

    std::map<int32_t, int32_t> lineTags;
    std::string completionFileList;

private:
    void applyLanguage(EditHostCtrl& control, const std::string& section);
    std::vector<EditHostCtrl*> m_panes;
    std::string m_section;
};

// The document update hints.
enum : int {
    HINT_STOP_LOCATION = 100,
    HINT_BREAKPOINTS = 101,
    HINT_TITLE = 102,
    HINT_DEBUG_ON = 103,
    HINT_DEBUG_OFF = 104,
    HINT_RELOAD = 105,
    HINT_SAVED = 106,
    HINT_STORE_BOOKMARKS = 107,
    HINT_RESTORE_BOOKMARKS = 108,
    HINT_WHITESPACE = 109,
    HINT_LANGUAGE = 110,
};
