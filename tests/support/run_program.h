// Runs a program for a test: argument vector (no shell unless the test runs
// one), standard input from a string, standard output and error captured
// apart, extra environment entries. Files go below the working directory
// (the build tree).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace vexo::test {

struct Outcome {
  int exit_code = -1;  // 128 + signal when the program was killed
  std::string out;
  std::string err;
};

inline std::string env_or(const char* name, const std::string& fallback = "") {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

// The source and build trees: those of the environment (CTest sets both), else
// the ones the tests were built from, so a test program also runs alone.
inline std::string source_dir() { return env_or("VEXO_SOURCE_DIR", VEXO_DEFAULT_SOURCE_DIR); }
inline std::string build_dir() { return env_or("VEXO_BUILD_DIR", VEXO_DEFAULT_BUILD_DIR); }

inline std::string slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// env entries are "NAME=value"; they are put in front of this process's own,
// so they win.
inline Outcome run_program(const std::vector<std::string>& argv, const std::string& input = "",
                           const std::vector<std::string>& env = {}) {
  char tmpl[] = "run.XXXXXX";
  Outcome o;
  if (!mkdtemp(tmpl)) return o;
  const std::string dir = tmpl;
  const std::string in = dir + "/in", out = dir + "/out", err = dir + "/err";
  std::ofstream(in, std::ios::binary) << input;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(nullptr);

  pid_t pid = 0;
  int status = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0 && waitpid(pid, &status, 0) == pid) {
    o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  o.out = slurp(out);
  o.err = slurp(err);
  for (const auto& f : {in, out, err}) unlink(f.c_str());
  rmdir(dir.c_str());
  return o;
}

}  // namespace vexo::test
