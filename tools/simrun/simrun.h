// simrun: runs a linked image on the cycle-accurate simulator from the
// command line, for tests and demonstrations.
//
// The simulator is reached the way every host reaches it: bin/vexasim.so of
// the installation is loaded by its full path and driven through its
// exports. The image is read with the formats library's image readers (Intel
// hex, S-records, the IEEE 695 absolute file) and placed with set_mau_target;
// the CPU then runs from its reset state until it has executed a HALT (or
// SLP) once or reached the first instruction boundary at or past a cycle
// bound, in one run that the simulator ends itself (or with -step one
// instruction per call, which ends in the same place). The program's whole behaviour is
// simrunMain, so a test can also call it without a process.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace velmora::simrun {

// A run of bytes of the image and the simulator memory space it goes to
// (0 data, 1 code, 2 external I/O, 3 internal I/O).
struct ImageBlock {
    uint32_t space = 1;
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};

// Reads an image, its kind taken from the extension (.hex, .srec, .lod).
// False with error set when the file is missing, unreadable or malformed.
bool readImage(const std::string& fileName, std::vector<ImageBlock>& blocks, std::string& error);

// The program: parses the arguments (argv[0] is the program name), runs the
// image and writes the report to out and failures to err. The exit status:
// 0 when the program halted, 1 on any failure (bad image, missing simulator,
// cycle bound reached), 2 on a bad command line. With -driver the image runs
// under the simulator driver instead (driverrun.h).
int simrunMain(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace velmora::simrun
