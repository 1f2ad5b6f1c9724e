// XuPath and XuFile.
#include "xupath.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "xustring.h"

namespace {

bool isSep(char c) { return c == '/' || c == '\\'; }

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool pathExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string& XuPath::toSlashes(std::string& path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string& XuPath::addTrailingSeparator(std::string& path) {
    if (path.empty() || !isSep(path.back())) path += '/';
    return path;
}

std::string XuPath::forMakefile(const std::string& path) {
    if (path.empty()) return std::string();
    std::string copy = path;
    toSlashes(copy);
    return addTrailingSeparator(copy);
}

std::string& XuPath::normalize(std::string& path, bool trailingSeparator) {
    if (path.empty()) return path;
    toSlashes(path);
    std::size_t pair;
    while ((pair = path.find("//")) != std::string::npos) path.erase(pair == 0 ? 0 : pair + 1, 1);
    if (trailingSeparator) addTrailingSeparator(path);

    bool leadingUp = false;
    std::size_t from = 0;
    while (!path.empty()) {
        const std::size_t p = path.find("./", from);
        if (p == std::string::npos) break;
        if (p == 0) {
            path.erase(0, 2);
            from = 0;
        } else if (path[p - 1] == '/') {
            path.erase(p, 2);  // a "." component
            from = p - 1;
        } else if (p == 1 && path[0] == '.') {
            leadingUp = true;  // the path starts with "../"
            from = 2;
        } else if (path[p - 1] == '.' && p >= 2 && path[p - 2] == '/') {
            if (leadingUp) {
                from = p + 1;
                continue;
            }
            // A ".." component whose separator is at p - 2.
            const std::size_t q = p - 2 == 0 ? std::string::npos : path.rfind('/', p - 3);
            if (q != std::string::npos) {
                path.erase(q, p + 1 - q);  // previous component and this ".."
                leadingUp = false;
                from = q;
            } else if (p - 2 == 0) {
                // "/.." at the root stays at the root.
                path.erase(1, p + 1);
                from = 0;
            } else {
                // ".." above the first component of a relative path.
                path.replace(0, p + 1, ".");
                from = 2;
            }
        } else {
            from = p + 1;  // a name ending in '.'
        }
    }
    if (path.empty()) path = "./";
    return path;
}

void XuPath::splitParts(const std::string& path, std::string& drive, std::string& directory, std::string& name,
                        std::string& extension) {
    drive.clear();
    std::size_t sep = std::string::npos;
    for (std::size_t i = path.size(); i-- > 0;)
        if (isSep(path[i])) {
            sep = i;
            break;
        }
    directory = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
    const std::string rest = sep == std::string::npos ? path : path.substr(sep + 1);
    if (rest == "." || rest == "..") {
        // The last component is a folder reference, not a file name.
        directory += rest;
        name.clear();
        extension.clear();
        return;
    }
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string::npos) {
        name = rest;
        extension.clear();
    } else {
        name = rest.substr(0, dot);
        extension = rest.substr(dot);
    }
}

bool XuPath::splitFull(const std::string& path, std::string& directory, std::string& fileName) {
    std::string drive, dir, name, ext;
    splitParts(path, drive, dir, name, ext);
    toSlashes(dir);
    std::string cwd = currentDirectory(false);
    if (!cwd.empty() && cwd.back() == '/') cwd.pop_back();
    bool result = true;
    if (dir.empty()) {
        dir = cwd + "/";
    } else if (dir[0] != '/') {
        while (dir.size() >= 2 && dir[0] == '.' && result) {
            if (dir[1] == '/') {
                dir.erase(0, 2);
            } else if (dir[1] == '.') {
                const std::size_t last = cwd.rfind('/');
                if (last == std::string::npos) result = false;
                else cwd.erase(last);
                if (dir.size() == 2) {
                    dir.clear();
                } else if (dir[2] == '/') {
                    dir.erase(0, 3);
                } else {
                    result = false;
                    break;
                }
            } else {
                break;  // a name that starts with '.'
            }
        }
        cwd += '/';
        if (dir.empty() || dir[0] != '/') dir = cwd + dir;
    }
    directory = drive + dir;
    normalize(directory, true);
    fileName = name + ext;
    return result;
}

std::size_t XuPath::longPathName(const std::string& path, std::string& out) {
    if (path.empty()) return 0;
    std::string copy = path;
    toSlashes(copy);
    if (!pathExists(copy)) return 0;
    out = copy;
    return out.size();
}

bool XuPath::split(const std::string& path, std::string& directory, std::string& fileName) {
    directory.clear();
    fileName.clear();
    if (path.empty()) return true;
    if (path == "." || path == "./" || path == ".\\") {
        directory = currentDirectory(true);
        return true;
    }
    std::string normal = path;
    normalize(normal, false);
    std::string stored;
    if (longPathName(normal, stored) > 0 && !stored.empty() && path.back() != '.')
        splitFull(stored, directory, fileName);
    else splitFull(path, directory, fileName);
    return !directory.empty() || !fileName.empty();
}

bool XuPath::splitShort(const std::string& path, std::string& directory, std::string& fileName) {
    directory.clear();
    fileName.clear();
    if (path.empty()) return false;
    if (path == "." || path == "./" || path == ".\\") {
        directory = currentDirectory(false);
        return !directory.empty();
    }
    if (!pathExists(path)) return split(path, directory, fileName);
    splitFull(path, directory, fileName);
    return !directory.empty() || !fileName.empty();
}

bool XuPath::splitPath(const std::string& path, std::string& directory, std::string& fileName, bool allowSpaces,
                       bool keepExtension) {
    std::string dir, file;
    if (!split(path, dir, file)) {
        directory.clear();
        fileName.clear();
        return false;
    }
    if (allowSpaces) {
        dir = directoryOf(dir, true);
    } else {
        std::string shortDir, shortFile;
        if (splitShort(dir + file, shortDir, shortFile)) {
            dir = shortDir;
            file = shortFile;
        }
    }
    if (!keepExtension) {
        const std::size_t dot = file.rfind('.');
        if (dot != std::string::npos) file.erase(dot);
    }
    normalize(dir, true);
    directory = dir;
    fileName = file;
    return true;
}

std::string XuPath::directoryOf(const std::string& path, bool /*allowSpaces*/) {
    std::string dir, file;
    if (!split(path, dir, file)) return std::string();
    return normalize(dir, true);
}

std::string XuPath::fileNameOf(const std::string& path, bool /*allowSpaces*/, bool keepExtension) {
    std::string dir, file;
    if (!split(path, dir, file)) return std::string();
    if (!keepExtension) {
        const std::size_t dot = file.rfind('.');
        if (dot != std::string::npos) file.erase(dot);
    }
    return file;
}

std::string XuPath::extensionOf(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return std::string();
    for (std::size_t i = dot; i < path.size(); ++i)
        if (isSep(path[i])) return std::string();
    return path.substr(dot);
}

std::string XuPath::canonical(const std::string& path, bool allowSpaces) {
    if (path.empty()) return std::string();
    std::string dir, file;
    if (!splitPath(path, dir, file, allowSpaces, true)) return std::string();
    return dir + file;
}

std::string XuPath::combine(const std::string& directory, const std::string& name, bool allowSpaces) {
    if (directory.empty()) return std::string();
    std::string dir = directory;
    addTrailingSeparator(dir);
    return canonical(dir + name, allowSpaces);
}

std::string XuPath::shortForm(const std::string& path) {
    if (path.empty() || path[0] == '.') return path;
    std::string dir, file;
    if (!split(path, dir, file)) return std::string();
    std::string shortDir, shortFile;
    if (splitShort(dir + file, shortDir, shortFile)) {
        dir = shortDir;
        if (file.find(' ') != std::string::npos) file = shortFile;
    }
    return normalize(dir, true) + file;
}

bool XuPath::isAbsolute(const std::string& path, bool needName, bool needExtension, bool /*needDrive*/) {
    std::string drive, dir, name, ext;
    splitParts(path, drive, dir, name, ext);
    if (dir.empty() || !isSep(dir[0])) return false;
    if (needName && (name.empty() || name == ".")) return false;
    if (needExtension && (ext.empty() || ext == ".")) return false;
    return true;  // an absolute path always has its root, the drive's stand-in
}

std::string XuPath::currentDirectory(bool asDirectory) {
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    addTrailingSeparator(buffer);
    if (asDirectory) return directoryOf(buffer, true);
    return buffer;
}

std::string XuPath::currentDrive() { return std::string(); }

bool XuPath::changeDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::string copy = path;
    toSlashes(copy);
    return ::chdir(copy.c_str()) == 0;
}

// ---------------------------------------------------------------------------
// Relative forms

bool XuPath::makeAbsolute(const std::string& path, const std::string& base, std::string& out, bool allowSpaces) {
    out.clear();
    if (path.empty() || base.empty()) return false;
    std::string p = path;
    toSlashes(p);
    const bool plain = p[0] != '/' && p != "." && p != ".." && !startsWith(p, "../") && !startsWith(p, "./");
    if (plain) {
        out = directoryOf(base, allowSpaces) + p;
        normalize(out, false);
        return true;
    }
    std::string fileName = fileNameOf(p, true, true);
    if (fileName == "." || fileName == "..") fileName.clear();
    std::string baseDir = directoryOf(base, allowSpaces);
    normalize(baseDir, true);
    if (p == "." || p == "./") {
        out = baseDir;
    } else if (p[0] == '/') {
        out = directoryOf(p, allowSpaces);
    } else {
        out = baseDir;
        if (!out.empty() && out.back() == '/') out.pop_back();
        std::vector<std::string> parts;
        XuString::tokenize(p, parts, "/");
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string& part = parts[i];
            if (part == "..") {
                const std::size_t last = out.rfind('/');
                if (last == std::string::npos) {
                    out.clear();
                    return false;
                }
                out.erase(last);
            } else if (part == ".") {
            } else if (i + 1 == parts.size() && part == fileName) {
            } else {
                out += "/" + part;
            }
        }
        if (out.empty()) out = "/";  // climbed to the root
    }
    normalize(out, true);
    if (!fileName.empty()) out += fileName;
    return true;
}

std::string XuPath::makeRelative(const std::string& path, const std::string& base, bool allowSpaces) {
    const std::string b = canonical(base, allowSpaces);
    std::string abs;
    makeAbsolute(path, b, abs, allowSpaces);
    abs = canonical(abs, allowSpaces);
    if (abs.empty()) return std::string();
    if (isSameFile(abs, b)) return ".";
    std::string drive, dir, name, ext;
    splitParts(abs, drive, dir, name, ext);
    const std::string leaf = name.empty() ? std::string() : name + ext;
    if (dir.empty()) {
        std::string prefix = b;
        return addTrailingSeparator(prefix) + abs;
    }
    if (isSameDirectory(dir, b)) return "./" + leaf;
    std::string bdrive, bdir, bname, bext;
    splitParts(b, bdrive, bdir, bname, bext);
    std::vector<std::string> baseParts, absParts;
    XuString::tokenize(bdir, baseParts, "/");
    if (baseParts.empty()) return "./" + XuString::trimmed(dir, "/") + (dir == "/" ? "" : "/") + leaf;
    XuString::tokenize(dir, absParts, "/");
    std::size_t shared = 0;
    while (shared < baseParts.size() && shared < absParts.size() && baseParts[shared] == absParts[shared]) ++shared;
    if (shared == 0) return abs;
    std::string result;
    for (std::size_t i = shared; i < baseParts.size(); ++i) result += "../";
    for (std::size_t i = shared; i < absParts.size(); ++i) result += absParts[i] + "/";
    return result + leaf;
}

std::string XuPath::makeRelativeChecked(const std::string& path, const std::string& base, bool allowSpaces) {
    const std::string rel = makeRelative(path, base, allowSpaces);
    std::string abs;
    if (makeAbsolute(rel, base, abs, allowSpaces)) return rel.size() < abs.size() ? rel : abs;
    return rel;
}

bool XuPath::isWithin(const std::string& path, const std::string& base) {
    std::string p = path, b = base;
    addTrailingSeparator(toSlashes(p));
    addTrailingSeparator(toSlashes(b));
    const std::string rel = makeRelative(p, b, false);
    if (rel.empty() || rel == ".") return false;
    if (rel.size() > 2 && startsWith(rel, "./")) return true;
    if (startsWith(rel, "..")) return false;
    if (rel == canonical(p, false)) return false;
    return isAbsolute(p) && isAbsolute(b);
}

bool XuPath::isSameFile(const std::string& a, const std::string& b) {
    std::string da, fa, db, fb;
    if (!splitPath(a, da, fa, true, true) || !splitPath(b, db, fb, true, true)) return false;
    if (fa != fb) return false;
    return da == db || isSameDirectory(da, db);
}

bool XuPath::isSameDirectory(const std::string& a, const std::string& b) {
    const std::string da = directoryOf(a, false);
    return !da.empty() && da == directoryOf(b, false);
}

// ---------------------------------------------------------------------------
// Folder operations

bool XuPath::directoryExists(const std::string& path) {
    const std::string dir = directoryOf(path, false);
    if (dir.empty()) return false;
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    return errno == EACCES;
}

bool XuPath::createDirectories(const std::string& path) {
    const std::string dir = directoryOf(path, false);
    if (dir.empty() || dir[0] != '/') return false;
    std::vector<std::string> parts;
    XuString::tokenize(dir, parts, "/");
    std::string reached;
    for (const std::string& part : parts) {
        reached += "/" + part;
        if (::mkdir(reached.c_str(), 0777) != 0 && errno != EEXIST) return false;
        struct stat st;
        if (::stat(reached.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    return true;
}

bool XuPath::listFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& names,
                       bool includeDirectories) {
    std::string dirPath = folder.empty() ? std::string(".") : folder;
    toSlashes(dirPath);
    DIR* dir = ::opendir(dirPath.c_str());
    if (dir == nullptr) return false;
    std::vector<std::string> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") entries.push_back(name);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());

    std::string filter = extensionOf(pattern);
    if (filter.find('*') != std::string::npos || filter == ".") filter.clear();
    // "*.*" names every entry, with or without a dot.
    const std::string namePattern = (pattern.empty() || pattern == "*.*") ? std::string("*") : pattern;

    names.clear();
    addTrailingSeparator(dirPath);
    for (const std::string& name : entries) {
        struct stat st;
        const bool isDir = ::stat((dirPath + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (isDir && !includeDirectories) continue;
        if (::fnmatch(namePattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        if (!filter.empty() && !XuString::equalsNoCase(extensionOf(name), filter)) continue;
        names.push_back(name);
    }
    return true;
}

bool XuFile::exists(const std::string& path) {
    if (path.empty()) return false;
    std::string copy = path;
    XuPath::toSlashes(copy);
    const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return ok;
}
