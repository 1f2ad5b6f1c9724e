// The Save Disassembly To File dialog as a plain presenter: the caller sets
// the range texts, the file name and the opcodes choice, shows it, and reads
// them back after OK. The dialog checks the values; it writes nothing.
#pragma once
#include <cstdint>
#include <string>

#include "memorydialogs.h"

class DisasmToFileDlg {
public:
    static constexpr std::size_t kMaxFileName = 1024;
    static constexpr std::size_t kMaxAddress = 8;

    // Takes the code space's range from the current CPU (0 to 0xFFFFFFFF
    // without one).
    DisasmToFileDlg();

    std::string fileName;
    std::string startText;
    std::string endText;
    bool includeOpcodes = false;
    uint32_t lowerAddress = 0;
    uint32_t upperAddress = 0xFFFFFFFF;
    DialogMessageSink message = routeDialogMessage;

    // True: the dialog ends with OK and start and end hold the range;
    // otherwise a message was shown and every field stays as typed (the
    // address texts upper-cased).
    bool onOk();
    uint32_t start() const { return m_start; }
    uint32_t end() const { return m_end; }

    std::string browseTitle() const { return "File Name to Download"; }
    XPromptFileFilters browseFilters() const;
    void setChosenFile(const std::string& path) { fileName = path; }

private:
    uint32_t m_start = 0, m_end = 0;
};
