// Path rules of the IDE: normal form, splitting, relative forms and folder
// operations.
//
// In memory the separator is '/'; every path that enters may use '\' as well
// and is turned to '/' before it is taken apart. A folder path ends with '/'.
// There are no drive letters: a path is absolute when it starts with '/', and
// the root takes the place of a drive wherever a drive is asked for. Paths
// compare exactly (file names are case-sensitive). The short form of a path
// is the path itself and its long form is the path as stored, so allowSpaces
// changes nothing here; it is kept so callers state what they need.
//
// Operations that resolve a relative path use the process's current folder.
#pragma once
#include <string>
#include <vector>

class XuPath {
public:
    // In place: every '\' becomes '/'.
    static std::string& toSlashes(std::string& path);
    // The same operation under its older name.
    static std::string& toBackslashes(std::string& path) { return toSlashes(path); }
    // In place: appends '/' unless the path ends in '/' or '\'; "" becomes "/".
    static std::string& addTrailingSeparator(std::string& path);
    // A copy with '/' separators and a trailing '/'; "" stays "".
    static std::string forMakefile(const std::string& path);
    // In place: separators unified, doubled ones removed, "." and ".."
    // components resolved; an empty result becomes "./".
    static std::string& normalize(std::string& path, bool trailingSeparator);

    // Directory (up to the last separator, inclusive), name and extension
    // (from the name's last '.'); drive is always empty.
    static void splitParts(const std::string& path, std::string& drive, std::string& directory, std::string& name,
                           std::string& extension);
    // Directory resolved against the current folder, and file name; false
    // when a ".." climbed above the root.
    static bool splitFull(const std::string& path, std::string& directory, std::string& fileName);
    // The stored form of an existing path; its length, 0 when it does not exist.
    static std::size_t longPathName(const std::string& path, std::string& out);
    static bool split(const std::string& path, std::string& directory, std::string& fileName);
    static bool splitShort(const std::string& path, std::string& directory, std::string& fileName);
    static bool splitPath(const std::string& path, std::string& directory, std::string& fileName, bool allowSpaces,
                          bool keepExtension);

    static std::string directoryOf(const std::string& path, bool allowSpaces = true);
    static std::string fileNameOf(const std::string& path, bool allowSpaces = true, bool keepExtension = true);
    static std::string extensionOf(const std::string& path);
    static std::string canonical(const std::string& path, bool allowSpaces = true);
    static std::string combine(const std::string& directory, const std::string& name, bool allowSpaces = true);
    static std::string shortForm(const std::string& path);
    // True when the directory part starts with a separator and each demanded
    // part is present (the root stands for the drive).
    static bool isAbsolute(const std::string& path, bool needName = false, bool needExtension = false,
                           bool needDrive = false);
    static std::string currentDirectory(bool asDirectory = false);
    // No drive letters here: always "".
    static std::string currentDrive();
    static bool changeDirectory(const std::string& path);

    // Relative forms.
    static bool makeAbsolute(const std::string& path, const std::string& base, std::string& out,
                             bool allowSpaces = true);
    static std::string makeRelative(const std::string& path, const std::string& base, bool allowSpaces = true);
    static std::string makeRelativeChecked(const std::string& path, const std::string& base, bool allowSpaces = true);
    static bool isWithin(const std::string& path, const std::string& base);
    static bool isSameFile(const std::string& a, const std::string& b);
    static bool isSameDirectory(const std::string& a, const std::string& b);

    // Folder operations.
    static bool directoryExists(const std::string& path);
    // Creates every missing folder of the path's directory part; true when
    // all exist afterwards. The current folder is never changed.
    static bool createDirectories(const std::string& path);
    // Entries of folder matching pattern ("*.c", "*.*", "*"), in ascending
    // byte order; an extension in the pattern is compared ignoring case.
    static bool listFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& names,
                          bool includeDirectories);
};

class XuFile {
public:
    // True when the path names a file (not a folder) that can be opened for
    // reading.
    static bool exists(const std::string& path);
};
