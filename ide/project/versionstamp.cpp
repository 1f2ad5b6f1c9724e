// Version stamps.
#include "versionstamp.h"

#include <vector>

#include "xuinifile.h"
#include "xustring.h"

namespace {

// Builds this program's stamp, splits stored stamps apart and orders them against its own. Every
// reader goes through parseVersionStamp, and comparison stops at the first difference: kind, then
// version, then build. The era tests look only at the version text, and each later era includes
// the earlier ones, so a 4.9 stamp answers true to all four.
const char kKind = 'd';
const char* const kVersion = "5.3.0";
const char* const kBuild = "23020901";

// The parse result is ignored: with too few pieces the version stays empty, but a bad build still
// leaves the version, which is assigned before the build is checked.
std::string versionOf(const std::string& stamp) {
    char kind = 0;
    std::string version, build;
    parseVersionStamp(stamp, kind, version, build);
    return version;
}

}  // namespace

std::string getVersionStamp() { return std::string(1, kKind) + ":" + kVersion + ":" + kBuild; }

bool parseVersionStamp(const std::string& stamp, char& kind, std::string& version, std::string& build) {
    std::vector<std::string> pieces;
    XuString::tokenize(stamp, pieces, ":");
    if (pieces.size() == 1 && isVersionText(pieces[0])) {
        kind = 'b';
        version = "4.9";
        build = pieces[0];
        return true;
    }
    if (pieces.size() < 3) return false;
    kind = pieces[0][0];
    version = pieces[1];
    if (!isVersionText(pieces[2])) return false;
    build = pieces[2];
    return true;
}

std::pair<int, int> compareVersionStamp(const std::string& stamp) {
    char kind = 0;
    std::string version, build;
    if (!parseVersionStamp(stamp, kind, version, build)) return {-100, 0};
    if (kind != kKind) return {kind < kKind ? -1 : 1, 0};
    if (version != kVersion) {
        std::vector<std::string> a, b;
        XuString::tokenize(version, a, ".");
        XuString::tokenize(kVersion, b, ".");
        // Pieces compare as numbers, missing ones as zero: "5.10" against "5.3.0" meets 10 and 3
        // and answers {1, 1}, where text order would call it older.
        for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            const int x = i < a.size() ? XuString::parseInt(a[i]) : 0;
            const int y = i < b.size() ? XuString::parseInt(b[i]) : 0;
            if (x != y) return {x < y ? -1 : 1, 1};
        }
        return {0, 0};
    }
    if (build == kBuild) return {0, 0};
    return {compareVersions(build, kBuild), 2};
}

char getVersionStampKind(const std::string& stamp) {
    char kind = 0;
    std::string version, build;
    return parseVersionStamp(stamp, kind, version, build) ? kind : 'a';
}

bool isProjectVersion4_9(const std::string& stamp) { return versionOf(stamp).compare(0, 3, "4.9") == 0; }

bool isProjectVersion4_10(const std::string& stamp) {
    return isProjectVersion4_9(stamp) || versionOf(stamp).compare(0, 4, "4.10") == 0;
}

bool isProjectVersion4_11(const std::string& stamp) {
    return isProjectVersion4_10(stamp) || versionOf(stamp).compare(0, 4, "4.11") == 0;
}

bool isProjectVersion5_1(const std::string& stamp) {
    // Text order on three characters: "4.11.0" gives "4.1" and passes, "5.3.0" gives "5.3" and
    // fails.
    return isProjectVersion4_10(stamp) || versionOf(stamp).substr(0, 3) <= "5.1";
}
