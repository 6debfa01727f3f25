// vexocli: runs the library against a simulated adapter in a private
// temporary host root and speaks its hierarchy (see tools/cli.h).
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "backend/adapter/log_level.h"
#include "engine/debug_log.h"
#include "engine/vexo.h"
#include "ground/host_root.h"
#include "sim/adapter/fixtures.h"
#include "tools/cli.h"

namespace fs = std::filesystem;
using namespace vexo::cli;

void vexo::cli::make_host_folders(const std::string& dir) {
  std::error_code ec;
  for (const char* sub : {"/tmp", "/scratch", "/etc/vmware", "/vmfs/devices/char/vmkdriver"}) {
    fs::create_directories(dir + sub, ec);
  }
}

namespace {

// The host root of this run: a fresh folder "vexocli.XXXXXX" under $TMPDIR
// (default /tmp) that holds the simulated device nodes, the host's files and
// every file the library writes. Removed at exit.
class PrivateRoot {
 public:
  explicit PrivateRoot(bool keep) : keep_(keep) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vexocli.XXXXXX";
    if (!mkdtemp(tmpl.data())) {
      error("cannot create a temporary folder " + tmpl + ": " + std::strerror(errno));
      return;
    }
    std::error_code ec;
    dir_ = fs::absolute(tmpl, ec).string();
    if (ec) dir_ = tmpl;
    make_host_folders(dir_);
    vexo::host::set_root(dir_);
  }
  ~PrivateRoot() {
    if (dir_.empty()) return;
    vexo::host::set_root("");
    if (keep_) {
      note("the host root is kept in " + dir_);
      return;
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  PrivateRoot(const PrivateRoot&) = delete;
  PrivateRoot& operator=(const PrivateRoot&) = delete;

  bool ok() const { return !dir_.empty(); }
  const std::string& dir() const { return dir_; }

 private:
  bool keep_;
  std::string dir_;
};

// Writes the library's log-level file in the host root, so that the library
// logs at `level` from its start on (it reads the file when it starts).
bool write_level_file(const std::string& root, int level) {
  std::error_code ec;
  fs::create_directories(root + "/scratch/Quorix", ec);
  vexo_debug_level = level;
  if (VEXO_set_debug_level() == 0) return true;
  error("cannot write the library's log-level file in " + root);
  return false;
}

// One client of the library for the life of the program. A status the start
// leaves that only says what the simulated adapter lacks (--help says it) is
// not told.
class Client {
 public:
  explicit Client(std::string_view adapter) {
    const uint32_t r = VEXO_init();
    if (r != 0) {
      library_error("starting the library", r);
      return;
    }
    started_ = true;
    uint32_t code = 0;
    char message[VEXO_MESSAGE_LEN] = {};
    VEXO_get_last_status(&code, message);
    if (!expected_startup_status(adapter, code)) library_notice("starting the library");
  }
  ~Client() {
    if (started_) VEXO_exit();
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  bool ok() const { return started_; }

 private:
  bool started_ = false;
};

void usage() {
  std::printf(
      "usage: vexocli [OPTIONS] COMMAND [ARGS...] [OPTIONS]   runs one command\n"
      "       vexocli [OPTIONS] --script FILE                 runs one command a line (FILE \"-\": standard input)\n"
      "       vexocli [OPTIONS]                               a short tour of the library\n"
      "Runs the library against a simulated adapter in a private temporary host root\n"
      "($TMPDIR or /tmp, vexocli.XXXXXX, removed at exit) and speaks its hierarchy.\n"
      "options:\n"
      "  --adapter NAME  the simulated adapter (default %s), one of\n",
      std::string(vexo::sim::kDefaultFixture).c_str());
  for (std::string_view name : vexo::sim::fixture_names()) {
    std::printf("    %-14s %s\n", std::string(name).c_str(), std::string(fixture_summary(name)).c_str());
  }
  std::printf(
      "  --script FILE   runs the commands of FILE in one process; errors are reported and the\n"
      "                  script goes on; the exit code is that of the worst command\n"
      "  --keep-root     keeps the host root (its path is printed at exit); the library's debug\n"
      "                  log (set /VEXODebugLevel=6) is its tmp/vexo2d.log\n"
      "  --debug-level N the library's debug level (0 to 6) from its start on: the level file is\n"
      "                  written in the host root before the library starts, so that the log\n"
      "                  (kept with --keep-root) holds the start-up too\n"
      "  --help          this text\n"
      "Options may also follow the command: vexocli show / --adapter largest\n"
      "exit codes: 0 success, 1 a command failed, 2 a command was written wrongly\n");
  print_help("");
}

bool known_adapter(std::string_view name) {
  for (std::string_view n : vexo::sim::fixture_names()) {
    if (n == name) return true;
  }
  return false;
}

struct Options {
  std::string adapter{vexo::sim::kDefaultFixture};
  std::optional<std::string> script;
  std::optional<int> debug_level;
  bool keep = false;
};

// The level of --debug-level: one digit from 0 to 6.
std::optional<int> debug_level(const std::string& text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '6') return text[0] - '0';
  error("--debug-level takes a level from 0 to 6, not \"" + text + "\"");
  return std::nullopt;
}

// Takes the global option at args[i] (--keep-root, --adapter NAME, --script
// FILE, --debug-level N) into options and moves i past it; false when args[i]
// is none of them. A missing or wrong value is a usage error.
std::optional<bool> take_option(const Args& args, size_t& i, Options& options) {
  const std::string& a = args[i];
  if (a == "--keep-root") {
    options.keep = true;
  } else if (a == "--adapter" || a == "--script" || a == "--debug-level") {
    if (i + 1 == args.size()) {
      error(a + (a == "--adapter"  ? " needs the name of a simulated adapter"
                 : a == "--script" ? " needs a file name, or - for standard input"
                                   : " needs a level from 0 to 6"));
      return std::nullopt;
    }
    const std::string& value = args[++i];
    if (a == "--debug-level") {
      options.debug_level = debug_level(value);
      if (!options.debug_level) return std::nullopt;
    } else {
      (a == "--adapter" ? options.adapter : options.script.emplace()) = value;
    }
  } else {
    return false;
  }
  ++i;
  return true;
}

Result run(std::string_view program, const Args& args) {
  Options options;
  size_t i = 0;
  while (i < args.size() && args[i].size() > 1 && args[i][0] == '-') {
    if (args[i] == "--help" || args[i] == "-h") {
      usage();
      return kOk;
    }
    const std::optional<bool> taken = take_option(args, i, options);
    if (!taken) return kUsage;
    if (!*taken) {
      error("unknown option " + args[i] + " (see --help)");
      return kUsage;
    }
  }
  // The global options may also follow the command, as people type them
  // ("show / --adapter largest"); the command keeps every other word.
  Args command;
  while (i < args.size()) {
    const std::optional<bool> taken = take_option(args, i, options);
    if (!taken) return kUsage;
    if (!*taken) command.push_back(args[i++]);
  }
  const std::string& adapter = options.adapter;
  const std::optional<std::string>& script = options.script;
  const bool keep = options.keep;
  if (script && !command.empty()) {
    error("give either --script or a command, not both");
    return kUsage;
  }
  if (!known_adapter(adapter)) {
    error("no simulated adapter \"" + adapter + "\" (see --help)");
    return kUsage;
  }

  if (is_help_request(command)) return run_command(command);
  // A command written wrongly is told before anything starts.
  if (const Result r = check_command(command); r != kOk) return r;

  PrivateRoot root(keep);
  if (!root.ok()) return kFailed;
  if (vexo::sim::install_fixture(adapter, root.dir()) != 0) {
    error("cannot install the simulated adapter " + adapter);
    return kFailed;
  }
  if (options.debug_level && !write_level_file(root.dir(), *options.debug_level)) return kFailed;
  Client client(adapter);
  if (!client.ok()) return kFailed;
  if (script) return run_script(*script);
  if (command.empty()) return run_tour(adapter, program);
  return run_command(command);
}

}  // namespace

int main(int argc, char** argv) {
  catch_signals();
  const Result r = run(argc > 0 ? argv[0] : "vexocli", Args(argv + std::min(argc, 1), argv + argc));
  std::fflush(stdout);
  if (const int s = pending_signal()) {
    std::signal(s, SIG_DFL);
    std::raise(s);
  }
  return r;
}
