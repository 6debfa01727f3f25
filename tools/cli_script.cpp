// Scripts: one command a line from a file or standard input, all in one
// process, so what one command sets the next one sees.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/cli.h"

namespace vexo::cli {
namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void on_signal(int signal) { g_signal = signal; }

}  // namespace

bool interrupted() { return g_signal != 0; }
int pending_signal() { return g_signal; }

void catch_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a read of the next line stops at once
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(s, &sa, nullptr);
}

Result run_script(const std::string& file) {
  std::ifstream f;
  std::istream* in = &std::cin;
  if (file != "-") {
    // A folder opens like a file and reads as an empty script.
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(file, ec);
    if (!folder) f.open(file);
    if (!f.is_open()) {
      error("cannot read the script " + file + ": " + std::strerror(folder ? EISDIR : errno));
      return kFailed;
    }
    in = &f;
  }
  const bool interactive = file == "-" && isatty(STDIN_FILENO);
  const std::string label = file == "-" ? "stdin" : file;
  if (interactive) std::printf("vexocli: one command a line; help lists them, quit ends\n");
  Result worst = kOk;
  std::string line;
  for (int number = 1; !interrupted(); ++number) {
    if (interactive) {
      std::printf("vexocli> ");
      std::fflush(stdout);
    }
    if (!std::getline(*in, line)) break;
    if (!interactive) set_location(label + ":" + std::to_string(number) + ": ");
    const std::optional<Args> words = split_words(line);
    if (!words) {
      worst = std::max(worst, kUsage);
    } else if (!words->empty()) {
      if ((*words)[0] == "quit" || (*words)[0] == "exit") break;
      worst = std::max(worst, run_command(*words));
    }
    set_location("vexocli: ");
  }
  if (interactive) std::printf("\n");
  return worst;
}

}  // namespace vexo::cli
