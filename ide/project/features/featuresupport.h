// What the peripheral library (Norb) and the real-time kernel (Tavik) share:
// where their description files are, how their warnings reach the user, the
// copying of installed sources into a project folder with the one report of
// what could not be copied, and the helpers both use on lists and paths.
//
// Both features work on the caller's thread and never throw past their
// callers: a description that cannot be read leaves the feature "not
// installed" or "not available".
#pragma once
#include <string>
#include <utility>
#include <vector>

class FileRegistry;
class XuXml;

namespace features {

// The full path of an installation description in the configuration folder
// (exact name first, then ignoring letter case); "" when there is no
// readable file of that name.
std::string descriptionPath(const char* fileName);

// Loads a description file into a document as XuXml::load does (its
// result). The descriptions are read by every project that is made, loaded
// or activated, so each is parsed once per process and copied from then on,
// again when its bytes change.
int loadDescription(XuXml& into, const std::string& path);

// The name of the CPU the CPU registry holds as current ("" when none).
std::string currentCpuName();

// A warning about the user's option text (kind 2): to "Command" while
// command scripts run, else to "Notice", as one line.
void postOptionWarning(const std::string& text);

// One file that could not be copied: the source path and the system's error
// number.
using CopyFailure = std::pair<std::string, int>;

// Copies source to target unless target exists already (an existing copy is
// never overwritten); a failed copy is appended to failures.
void copyIfMissing(const std::string& source, const std::string& target, std::vector<CopyFailure>& failures);

// Posts the one message that lists every failed copy to "Notice" as an error
// (kind 3); nothing when the list is empty.
void reportCopyFailures(const std::vector<CopyFailure>& failures);

// True when path is a member of the registry (registered and not an
// external file found by the include scan).
bool isMember(FileRegistry* registry, const std::string& path);

// Adds path as a member, telling the registry's listeners.
void addMember(FileRegistry* registry, const std::string& path);

// The texts between the delimiters, runs of delimiters giving no empty
// pieces.
std::vector<std::string> split(const std::string& text, const char* delimiters);

}  // namespace features
