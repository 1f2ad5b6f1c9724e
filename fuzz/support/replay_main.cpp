// The replay of a fuzz target: runs LLVMFuzzerTestOneInput over every file
// named on the command line or found in a named folder (files whose names
// begin with "." are passed over), each within a time limit, under whatever
// sanitizers the build carries. It lets any compiler run a target's corpus
// and its past crash and hang inputs as a test.
//
//   fuzz_<name>_replay [-timeout=<seconds>] <file or folder>...
//
// The inputs run in a child process whose temporary folder ($TMPDIR) is a
// fresh one that the parent removes afterwards, whatever the child did.
// Exit status: 0 when every input ran to its end, else not 0 (the input is
// named on standard error).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

const char* current = "";
int limitSeconds = 20;

void onAlarm(int) {
    const char* head = "replay: time limit exceeded by ";
    (void)!write(2, head, std::strlen(head));
    (void)!write(2, current, std::strlen(current));
    (void)!write(2, "\n", 1);
    _exit(3);
}

std::vector<std::string> collectInputs(const std::vector<std::string>& paths) {
    std::vector<std::string> inputs;
    for (const std::string& p : paths) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            std::vector<std::string> files;
            for (const auto& e : fs::directory_iterator(p, ec))
                if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path().string());
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else if (fs::is_regular_file(p, ec)) {
            inputs.push_back(p);
        }
    }
    return inputs;
}

int runInputs(int argc, char** argv, const std::vector<std::string>& inputs) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    signal(SIGALRM, onAlarm);
    double slowest = 0;
    std::string slowestName;
    for (const std::string& name : inputs) {
        std::ifstream in(name, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A buffer of exactly the input's size, so a read past its end is caught.
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        current = name.c_str();
        std::fprintf(stderr, "replay: %s\n", current);
        auto start = std::chrono::steady_clock::now();
        alarm(static_cast<unsigned>(limitSeconds));
        LLVMFuzzerTestOneInput(data.data(), data.size());
        alarm(0);
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (took > slowest) {
            slowest = took;
            slowestName = name;
        }
    }
    std::fprintf(stderr, "replay: %zu inputs, the slowest %.2f s (%s)\n", inputs.size(), slowest, slowestName.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-timeout=", 9) == 0) limitSeconds = std::max(1, std::atoi(argv[i] + 9));
        else paths.push_back(argv[i]);
    }
    std::vector<std::string> inputs = collectInputs(paths);
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 1;
    }
    std::error_code ec;
    std::string folder = (fs::temp_directory_path(ec) / "velmora-replay-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::perror("replay: cannot make a temporary folder");
        return 1;
    }
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        setenv("TMPDIR", folder.c_str(), 1);
        std::exit(runInputs(argc, argv, inputs));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0) status = -1;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (status != -1 && WIFEXITED(status)) return WEXITSTATUS(status);
    if (status != -1 && WIFSIGNALED(status)) std::fprintf(stderr, "replay: ended by signal %d\n", WTERMSIG(status));
    return 1;
}
