// generate_sum_traces <folder>: writes pella_sum.trace and tirra_sum.trace,
// the recorded traces of the bundled example (sum_trace.h), into folder.
// The committed files beside the tests come from it; run it again after a
// change to the example, the assembler or the simulator's timing.
#include <filesystem>
#include <fstream>
#include <iostream>

#include <unistd.h>

#include "sum_trace.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: generate_sum_traces <folder>\n";
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path out = fs::absolute(argv[1]);
    const fs::path work = fs::temp_directory_path() / ("sum-trace-" + std::to_string(::getpid()));
    fs::create_directories(work);
    std::string error;
    const std::string image = tracetest::buildSumImage(work.string(), error);
    std::vector<tracetest::SumStep> steps;
    const bool ok =
        !image.empty() && tracetest::stepImage(std::string(VELMORA_BUILD_DIR) + "/bin/vexasim.so", image, steps, error);
    fs::remove_all(work);
    if (!ok) {
        std::cerr << "generate_sum_traces: " << error << "\n";
        return 1;
    }
    std::ofstream(out / "pella_sum.trace", std::ios::binary) << tracetest::pellaTraceText(steps);
    std::ofstream(out / "tirra_sum.trace", std::ios::binary) << tracetest::tirraTraceText(steps);
    std::cout << steps.size() << " instructions\n";
    return 0;
}
