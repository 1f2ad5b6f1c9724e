// The fuzz targets' scratch folder and write confinement; see fuzz_support.h.
#include "fuzz_support.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace velmora::fuzz {

namespace fs = std::filesystem;

namespace {

std::string& scratch() {
    static std::string path;
    return path;
}

// Entries of the scratch folder that clearScratch leaves.
std::set<std::string>& kept() {
    static std::set<std::string> names{"settings"};
    return names;
}

void removeScratch() {
    std::error_code ignored;
    // Under confinement the folder itself may not be removable; its
    // contents always are, and whoever made its parent removes the rest.
    fs::remove_all(scratch(), ignored);
}

// Access rights of the kernel's file-system sandbox, by the version that
// brought them (older headers lack the later ones).
constexpr uint64_t kWriteFile = 1ull << 1, kRemoveDir = 1ull << 4, kRemoveFile = 1ull << 5;
constexpr uint64_t kMakeChar = 1ull << 6, kMakeDir = 1ull << 7, kMakeReg = 1ull << 8, kMakeSock = 1ull << 9;
constexpr uint64_t kMakeFifo = 1ull << 10, kMakeBlock = 1ull << 11, kMakeSym = 1ull << 12;
constexpr uint64_t kRefer = 1ull << 13, kTruncate = 1ull << 14;

bool allowBeneath(int ruleset, const std::string& path, uint64_t rights) {
    int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    struct landlock_path_beneath_attr rule = {};
    rule.allowed_access = rights;
    rule.parent_fd = fd;
    long r = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    close(fd);
    return r == 0;
}

}  // namespace

const std::string& scratchFolder() {
    if (scratch().empty()) {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "velmora-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("fuzz: cannot make a scratch folder");
            std::abort();
        }
        scratch() = pattern;
        std::atexit(removeScratch);
    }
    return scratch();
}

const std::string& prepare() {
    const std::string& dir = scratchFolder();
    std::error_code ec;
    fs::create_directories(dir + "/settings", ec);
    setenv("VELMORA_CONFIG_HOME", (dir + "/settings").c_str(), 1);
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    return dir;
}

InScratch::InScratch() {
    std::error_code ec;
    previous_ = fs::current_path(ec).string();
    fs::current_path(scratchFolder(), ec);
}

InScratch::~InScratch() {
    std::error_code ec;
    fs::current_path(previous_, ec);
}

namespace {

// The bytes of the kept files, as they were when kept.
std::map<std::string, std::string>& keptBytes() {
    static std::map<std::string, std::string> files;
    return files;
}

bool readWhole(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

void keepScratch() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(scratchFolder(), ec)) {
        const std::string name = entry.path().filename();
        kept().insert(name);
        std::string bytes;
        if (entry.is_regular_file(ec) && readWhole(entry.path(), bytes)) keptBytes()[name] = std::move(bytes);
    }
}

void clearScratch() {
    std::error_code ec;
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(scratchFolder(), ec))
        if (!kept().count(entry.path().filename())) left.push_back(entry.path());
    for (const fs::path& p : left) fs::remove_all(p, ec);
    // An input may have overwritten or removed a kept file (a link command
    // file can name a fixture as its output): the next input gets it back.
    for (const auto& [name, bytes] : keptBytes()) {
        const fs::path path = fs::path(scratchFolder()) / name;
        std::string now;
        if (fs::is_regular_file(path, ec) && readWhole(path, now) && now == bytes) continue;
        fs::remove_all(path, ec);
        writeFile(name, bytes);
    }
}

std::string writeFile(const std::string& name, std::string_view bytes) {
    std::string path = scratchFolder() + "/" + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

bool confineWrites() {
    long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) return false;
    uint64_t fileRights = kWriteFile | (abi >= 3 ? kTruncate : 0);
    uint64_t rights = fileRights | kRemoveDir | kRemoveFile | kMakeChar | kMakeDir | kMakeReg | kMakeSock | kMakeFifo |
                      kMakeBlock | kMakeSym | (abi >= 2 ? kRefer : 0);
    struct landlock_ruleset_attr attr = {};
    attr.handled_access_fs = rights;
    int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
    if (ruleset < 0) return false;
    bool ok = allowBeneath(ruleset, scratchFolder(), rights) && allowBeneath(ruleset, "/dev/null", fileRights);
    if (const char* more = std::getenv("VELMORA_FUZZ_WRITABLE")) {
        std::string list = more;
        for (size_t start = 0; ok && start <= list.size();) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            std::string dir = list.substr(start, end - start);
            if (!dir.empty()) ok = allowBeneath(ruleset, dir, rights);
            start = end + 1;
        }
    }
    ok = ok && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    close(ruleset);
    return ok;
}

}  // namespace velmora::fuzz

// The set-up of a target that needs nothing more than the scratch folder.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    return 0;
}

// The C library makes its unnamed temporary files in /tmp, which a confined
// target may not write: here they are made in the scratch folder instead
// (the programs keep their command logs and the like in them).
extern "C" std::FILE* tmpfile() {
    std::string pattern = velmora::fuzz::scratchFolder() + "/tmpfile-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) return nullptr;
    unlink(pattern.c_str());
    std::FILE* f = fdopen(fd, "w+");
    if (!f) close(fd);
    return f;
}
