/*
 * Runs host tools as child processes and collects their output and wait status. run_tool resolves
 * the name to an absolute path and hands the arguments to the current runner, which is
 * ProcessRunner unless set_tool_runner installed another. ProcessRunner forks, reads the requested
 * pipes until they close, and only then waits for the child.
 */
#include "host/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace vexo::host {
namespace {

// Appends one chunk of what is there. End of file or a real error clears the flag, which ends
// polling of this pipe; an interrupted or empty read leaves it set for another round.
void read_into(int fd, std::string& out, bool& open) {
  char buf[4096];
  ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) {
    out.append(buf, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    open = false;
  }
}

class ProcessRunner final : public ToolRunner {
 public:
  ToolResult run(const std::vector<std::string>& argv, unsigned capture) override {
    ToolResult result;
    // The result still has wait_status -1 here, as it does when a pipe or the fork fails.
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/') return result;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    static char path_env[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    static char locale_env[] = "LC_ALL=C";
    // The child gets this environment instead of ours, so its messages do not depend on the
    // caller's locale.
    char* envp[] = {path_env, locale_env, nullptr};

    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    if ((capture & kCaptureStdout) && ::pipe2(out_pipe, O_CLOEXEC) != 0) return result;
    if ((capture & kCaptureStderr) && ::pipe2(err_pipe, O_CLOEXEC) != 0) {
      close_pair(out_pipe);
      return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
      close_pair(out_pipe);
      close_pair(err_pipe);
      return result;
    }
    if (pid == 0) {
      // Child: only async-signal-safe calls until exec.
      const int null_fd = ::open("/dev/null", O_RDWR);
      // A failed execve ends with 127 too, so a tool that is missing shows as exit code 127, not
      // -1.
      if (null_fd < 0) ::_exit(127);
      ::dup2(null_fd, 0);
      ::dup2(out_pipe[1] >= 0 ? out_pipe[1] : null_fd, 1);
      ::dup2(err_pipe[1] >= 0 ? err_pipe[1] : null_fd, 2);
      ::close_range(3, ~0U, 0);
      ::execve(args[0], args.data(), envp);
      ::_exit(127);
    }
    // The parent must drop its write ends, or the pipes would not report end of file after the
    // child exits.
    if (out_pipe[1] >= 0) ::close(out_pipe[1]);
    if (err_pipe[1] >= 0) ::close(err_pipe[1]);
    bool out_open = out_pipe[0] >= 0;
    bool err_open = err_pipe[0] >= 0;
    // Both pipes are drained together: reading one to its end first could leave the child blocked
    // on the other once that is full.
    while (out_open || err_open) {
      pollfd fds[2];
      nfds_t n = 0;
      if (out_open) fds[n++] = {out_pipe[0], POLLIN, 0};
      if (err_open) fds[n++] = {err_pipe[0], POLLIN, 0};
      if (::poll(fds, n, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (nfds_t i = 0; i < n; ++i) {
        // POLLHUP alone must lead to a read as well, since that read returns the 0 that marks the
        // pipe closed.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (fds[i].fd == out_pipe[0]) read_into(out_pipe[0], result.out, out_open);
        if (fds[i].fd == err_pipe[0]) read_into(err_pipe[0], result.err, err_open);
      }
    }
    if (out_pipe[0] >= 0) ::close(out_pipe[0]);
    if (err_pipe[0] >= 0) ::close(err_pipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return result;
    }
    result.wait_status = status;
    return result;
  }

 private:
  static void close_pair(int p[2]) {
    for (int i = 0; i < 2; ++i) {
      if (p[i] >= 0) ::close(p[i]);
      p[i] = -1;
    }
  }
};

ProcessRunner process_runner;
ToolRunner* current = &process_runner;

}  // namespace

int ToolResult::exit_code() const {
  // A tool ended by a signal has no exit code and gives -1.
  if (wait_status < 0 || !WIFEXITED(wait_status)) return -1;
  return WEXITSTATUS(wait_status);
}

ToolRunner& tool_runner() { return *current; }
void set_tool_runner(ToolRunner* r) { current = r ? r : &process_runner; }

std::string tool_path(std::string_view name) {
  for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
    std::string p = std::string(dir).append(name);
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return std::string("/usr/sbin/").append(name);
}

ToolResult run_tool(std::vector<std::string> argv, unsigned capture) {
  if (argv.empty()) return {};
  // The first element must be a bare tool name, because a folder is put in front of it.
  argv[0] = tool_path(argv[0]);
  return tool_runner().run(argv, capture);
}

bool plain_interface_name(std::string_view name) {
  // A leading '-' would read as an option to the tool the name is passed to.
  if (name.empty() || name.size() > 15 || name.front() == '-') return false;
  // The cast matters: isalnum is undefined for negative char values.
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
  }
  // These two pass the character test but would name folders if used in a path.
  return name != "." && name != "..";
}

}  // namespace vexo::host
