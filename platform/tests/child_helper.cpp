// A small program the process tests start as a real child. The first
// argument picks what it does:
//   args A B ...       prints each argument on a line of its own
//   cwd                prints its working folder
//   env NAME           prints NAME's value, or "(unset)"
//   exit N             exits with code N
//   streams            writes "out" to stdout, "err" to stderr, "out2" to stdout
//   cat                copies stdin to stdout
//   group FILE         starts a copy of itself sleeping, writes that copy's pid
//                      to FILE, then sleeps
//   sleep MS           sleeps MS milliseconds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <thread>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  std::string mode = argv[1];
  if (mode == "args") {
    for (int i = 2; i < argc; ++i) std::printf("%s\n", argv[i]);
    return 0;
  }
  if (mode == "cwd") {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return 101;
    std::printf("%s\n", buf);
    return 0;
  }
  if (mode == "env" && argc > 2) {
    const char* v = std::getenv(argv[2]);
    std::printf("%s\n", v ? v : "(unset)");
    return 0;
  }
  if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
  if (mode == "streams") {
    std::fputs("out\n", stdout);
    std::fflush(stdout);
    std::fputs("err\n", stderr);
    std::fflush(stderr);
    std::fputs("out2\n", stdout);
    return 0;
  }
  if (mode == "cat") {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) std::fwrite(buf, 1, n, stdout);
    return 0;
  }
  if (mode == "group" && argc > 2) {
    char sleepMode[] = "sleep";
    char ms[] = "60000";
    char* childArgv[] = {argv[0], sleepMode, ms, nullptr};
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, childArgv, environ) != 0) return 102;
    FILE* f = std::fopen(argv[2], "w");
    if (!f) return 103;
    std::fprintf(f, "%d\n", static_cast<int>(pid));
    std::fclose(f);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
  }
  if (mode == "pgid") {
    std::printf("%d\n", static_cast<int>(getpgrp()));
    return 0;
  }
  if (mode == "sleep" && argc > 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
  }
  return 100;
}
