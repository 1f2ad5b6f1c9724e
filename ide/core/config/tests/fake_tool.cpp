// Stands in for a command-line tool: prints its version line for -version,
// naming itself by the name it was started under; for --version it answers
// as make does, its version line followed by more.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const char* name = std::strrchr(argv[0], '/');
    name = name ? name + 1 : argv[0];
    if (argc > 1 && std::strcmp(argv[1], "-version") == 0) {
        std::printf("%s version 9.8.7\n", name);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s version 9.8.7\nBuilt for a test\nNo warranty.\n", name);
        return 0;
    }
    return 1;
}
