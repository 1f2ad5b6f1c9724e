// The library's message tables, generated at build time from messages.tab.
#pragma once

namespace velmora::objlib {

struct MessageRow {
    int index;
    const char* text;
};

extern const MessageRow kFatalMessages[];
extern const int kFatalMessageCount;
extern const MessageRow kWarningMessages[];
extern const int kWarningMessageCount;

// The text of a message by index, or nullptr when the table has none.
const char* fatal_message(int index);
const char* warning_message(int index);

}  // namespace velmora::objlib
