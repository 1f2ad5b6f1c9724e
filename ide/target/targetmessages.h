// How target communication talks to the user: lines in the output category
// "Target Communication", questions through the prompt router, and the
// status callback every driver is opened with.
#pragma once
#include <string>

namespace velmora::target {

extern const char* const kTargetCategory;  // "Target Communication"

// Posts the text (severity 1 plain, 2 warning, 3 error); false when the
// broker could not take it.
bool postTargetMessage(const std::string& text, int severity);
// Asks through the prompt router without forcing; true when a handler took
// the question. The answer keeps its value when none did.
bool promptTarget(const std::string& text, int kind, int& answer);
// The status callback given to ob_Open: each driver text is kept as the
// last status text and posted as an error.
void openStatusCallback(const char* text);
// The last text the status callback received.
std::string lastStatusText();
// The same, forgetting it: the OTP operations take a failure's text once.
std::string takeLastStatusText();

}  // namespace velmora::target
