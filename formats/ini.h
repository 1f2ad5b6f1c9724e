// The INI profile engine.
//
// Profile files keep the semantics the IDE's settings code expects of them:
// section and key names compare ignoring ASCII letter case, the file's order
// of sections and keys is kept, comments (lines starting with ';') and other
// lines survive a rewrite, a value is trimmed of surrounding blanks and of one
// pair of matching surrounding quotes, and the first of duplicate keys wins.
// Files are read with LF or CR LF line ends and written with LF.
//
// IniFile is the document of one file in memory; the profile* functions below
// are the per-call form (read the file, answer, and for writes replace the
// file atomically), serialised within the process and, through a lock on the
// file's folder, against other processes writing there. Below them are the
// readers' cuts of what they read (ProfileCut) and the line forms of the INI
// files that are read line by line (IniDialect), each of a caller's reading
// named there.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::formats {

class IniFile {
public:
    IniFile() = default;
    static IniFile parse(const std::string& text);
    // Loads path; false (and an empty document) when it cannot be read.
    bool load(const std::string& path);
    // The document as text with LF line ends.
    std::string text() const;
    // Writes the document over path atomically.
    bool save(const std::string& path, std::string* error = nullptr) const;

    bool hasSection(const std::string& section) const;
    // True when the key is present (its value may be empty).
    bool getString(const std::string& section, const std::string& key, std::string& out) const;
    // Sets the key, adding the section and key as needed. False, and nothing
    // changed, when a name is empty or a text cannot be stored on one line
    // (line breaks; '=' or a leading '[' or ';' in a key; ']' in a section).
    bool setString(const std::string& section, const std::string& key, const std::string& value);
    // Adds an empty section unless one of that name exists.
    bool addSection(const std::string& section);
    bool removeKey(const std::string& section, const std::string& key);
    bool removeSection(const std::string& section);
    // Section names in file order, each once.
    std::vector<std::string> sectionNames() const;
    // The body of a section as a profile reader gives it: every line whole,
    // without the empty lines and the comments (lines starting with ';').
    std::vector<std::string> sectionLines(const std::string& section) const;
    // Replaces the body of the section (added when missing) by the lines.
    // False, and nothing changed, for an invalid name or a line that cannot
    // be stored as one body line (a line break, or the form of a header).
    bool setSectionLines(const std::string& section, const std::vector<std::string>& lines);
    // Key names of the section in file order, each once; empty for a missing one.
    std::vector<std::string> keyNames(const std::string& section) const;
    // Key names of the section in file order with duplicates kept, one entry
    // per key line, as a profile reader's key list gives them (reading each
    // name back yields the first value of that name, once per entry).
    std::vector<std::string> keyList(const std::string& section) const;

private:
    struct Line {
        std::string raw;  // the line as read or as it will be written
        std::string key;  // empty for lines that are not entries
        std::string value;
    };
    struct Section {
        std::string name;  // empty for the lines before the first header
        bool hasHeader = false;
        std::vector<Line> lines;
    };
    Section* findSection(const std::string& name);
    const Section* findSection(const std::string& name) const;
    std::vector<Section> sections_;
};

// The integer in a profile value: optional blanks, an optional sign and the
// leading decimal digits, wrapping as a 32-bit number; 0 when there are no
// digits.
int profileIntOf(const std::string& value);

// Per-call profile operations on the file at path. A missing file reads as
// empty; the first write creates it (its folder must exist).
bool profileGetString(const std::string& path, const std::string& section, const std::string& key, std::string& out);
// The value's integer, or def when the key is absent or its value empty.
int profileGetInt(const std::string& path, const std::string& section, const std::string& key, int def);
bool profileWriteString(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& value);
bool profileDeleteKey(const std::string& path, const std::string& section, const std::string& key);
bool profileDeleteSection(const std::string& path, const std::string& section);
std::vector<std::string> profileSectionNames(const std::string& path);
std::vector<std::string> profileSectionLines(const std::string& path, const std::string& section);
bool profileWriteSectionLines(const std::string& path, const std::string& section,
                              const std::vector<std::string>& lines);
// Loads path, lets change edit the document and, when change answers true,
// writes it back, all under the lock that the writing profile functions take.
// False when change answers false or the file cannot be written.
bool profileUpdate(const std::string& path, const std::function<bool(IniFile&)>& change);
std::vector<std::string> profileKeyNames(const std::string& path, const std::string& section);
std::vector<std::string> profileKeyList(const std::string& path, const std::string& section);

// A batch of profile operations on one file: while it lives, the profile
// functions of the thread that opened it read and change the file in memory
// (every write atomic and durable costs the disk a flush: hundreds of
// settings saved at exit took seconds), and it writes the file once when it
// ends, section by section into the file as it then stands (under the
// writers' lock), so that another writer's sections meanwhile stay. A batch
// opened while another is open on the thread does nothing.
class ProfileBatch {
public:
    explicit ProfileBatch(std::string path);
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;
    const std::string& path() const { return path_; }
    const IniFile& document() const { return document_; }
    // profileUpdate's work inside the batch.
    bool change(const std::function<bool(IniFile&)>& edit);

private:
    std::string path_;
    IniFile document_, initial_;
    bool changed_ = false;
};

// ---------------------------------------------------------------------------
// What a caller reads: values and name lists cut as they come through a
// buffer of fixed size, each caller's cut named below.

// The default handed to a text read, by which a missing key is told apart
// from a present one: a key holding just this text reads as missing.
inline constexpr const char* kMissingValueMarker = "dummyDefaultValue_XXXXXXXX";

struct ProfileCut {
    // A name list that does not fit the buffer: the name that no longer fits
    // ends the list, or is cut to fit and ends it.
    enum class NameList { WholeNames, CutLastName };
    std::size_t buffer = 5120;  // bytes, terminators included
    NameList names = NameList::WholeNames;
    bool duplicateKeys = false;  // a key name that occurs twice is listed twice
};
// The IDE's settings helpers (XuIniFile), and the debug drivers' settings.
inline constexpr ProfileCut kSettingsHelperCut{5120, ProfileCut::NameList::WholeNames, false};
inline constexpr ProfileCut kDriverSettingsCut{5120, ProfileCut::NameList::CutLastName, true};

// True when section and key are named and the key holds a value other than
// "" and the marker; value is then the text cut to the buffer, else def.
bool profileReadText(const IniFile& doc, const std::string& section, const std::string& key, const std::string& def,
                     std::string& value, const ProfileCut& cut);
// The same on the file at path, as profileGetString reads it.
bool profileReadText(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& def, std::string& value, const ProfileCut& cut);
// The key names of a section in file order, cut to the buffer; none for an
// unnamed section.
std::vector<std::string> profileReadKeyNames(const IniFile& doc, const std::string& section, const ProfileCut& cut);
std::vector<std::string> profileReadKeyNames(const std::string& path, const std::string& section,
                                             const ProfileCut& cut);
// The section names of the file at path in file order, cut to the buffer.
std::vector<std::string> profileReadSectionNames(const std::string& path, const ProfileCut& cut);

// ---------------------------------------------------------------------------
// The lines of INI text in the forms of the files that are read line by line
// rather than as profiles.

enum class IniDialect {
    // The workspace file the IDE writes itself: a line that starts with '['
    // is a header, its name between its first and its last character; a line
    // with '=' is an entry, key and value as they stand; no comments. Lines
    // end in LF or CR LF.
    Workspace,
    // Settings without sections ("Vexa.ini" beside the code generator):
    // "key = value" lines, ';' starting a comment anywhere, blanks around key
    // and value no part of them, a key a letter followed by letters and
    // digits. Every line ends in LF (or CR LF): a last line without one, like
    // a key of another form, is a bad line.
    KeyValues,
};

struct IniLine {
    enum class Kind { None, Section, Entry, Bad };
    Kind kind = Kind::None;
    std::string name;   // a header's section name, an entry's key
    std::string value;  // an entry's value
};

// Calls line() for every line of text, in order.
void readIniLines(std::string_view text, IniDialect dialect, const std::function<void(const IniLine&)>& line);

}  // namespace velmora::formats
