// Scripts: one command a line from a file or standard input, all in one
// process, so what one command sets the next one sees.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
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
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
}

Result run_script(const std::string& file) {
  std::ifstream f;
  std::istream* in = &std::cin;
  if (file != "-") {
    f.open(file);
    if (!f) {
      error("cannot read the script " + file + ": " + std::strerror(errno));
      return kFailed;
    }
    in = &f;
  }
  const bool interactive = file == "-" && isatty(STDIN_FILENO);
  const std::string label = file == "-" ? "stdin" : file;
  Result worst = kOk;
  std::string line;
  for (int number = 1; !interrupted(); ++number) {
    if (interactive) {
      std::printf("vexocli> ");
      std::fflush(stdout);
    }
    if (!std::getline(*in, line)) break;
    const Args words = split_words(line);
    if (words.empty()) continue;
    if (words[0] == "quit" || words[0] == "exit") break;
    if (!interactive) set_location(label + ":" + std::to_string(number) + ": ");
    worst = std::max(worst, run_command(words));
    set_location("vexocli: ");
  }
  if (interactive) std::printf("\n");
  return worst;
}

}  // namespace vexo::cli
