// A writer in a process of its own for the INI engine's tests:
//   formats_ini_writer FILE SECTION N   writes keys k0 .. k<N-1> into SECTION of FILE
// and exits 0, or 104 when a write fails.
#include "ini.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) return 100;
    const int n = std::atoi(argv[3]);
    for (int i = 0; i < n; ++i)
        if (!velmora::formats::profileWriteString(argv[1], argv[2], "k" + std::to_string(i), std::to_string(i)))
            return 104;
    return 0;
}
