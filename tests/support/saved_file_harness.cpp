/*
 * Stresses a saved file from forked processes and reports what is left in it.
 * run_concurrent_writers forks a reader, then the writers, waits for the writers, and closes the
 * stop pipe so that the reader sends its ReaderTally and exits; then it compares the file's keys
 * with the expected ones. run_killed_rewrites kills a rewriting child after a random delay and
 * compares the content with the old and the new. Children end by _exit or a signal and do not
 * return into the test's code.
 */
#include "support/saved_file_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <random>
#include <set>

namespace vexo::test {
namespace {

constexpr size_t kBadLinesKept = 5;

// What the reader sends back through its pipe.
struct ReaderTally {
  long reads = 0;
  int failed_reads = 0;
  int bad_lines = 0;
  // A plain array, not a std::string, so the struct can cross the pipe as raw bytes. At most 255
  // characters are copied in, which leaves the final zero as terminator.
  char first_bad[256] = {};
};

bool stop_requested(int fd) {
  char c;
  // The descriptor is non-blocking: while a write end is open the read fails with -1 and the
  // reader goes on; 0 comes only when the last write end is closed.
  const ssize_t n = ::read(fd, &c, 1);
  return n == 0;  // the parent closed its end
}

[[noreturn]] void run_reader(const SavedFileUnderTest& file, int stop_fd, int report_fd) {
  ReaderTally tally;
  std::vector<std::string> lines;
  // The test comes last, so the file is read at least once even if the writers finish first.
  do {
    ++tally.reads;
    if (!file.read(lines)) {
      ++tally.failed_reads;
      // Jumps to the loop condition, so a file that keeps failing to read cannot keep the reader
      // from stopping.
      continue;
    }
    for (const std::string& line : lines) {
      if (file.well_formed(line)) continue;
      if (tally.bad_lines++ == 0) line.copy(tally.first_bad, sizeof tally.first_bad - 1);
    }
  } while (!stop_requested(stop_fd));
  const ssize_t n = ::write(report_fd, &tally, sizeof tally);
  ::_exit(n == static_cast<ssize_t>(sizeof tally) ? 0 : 1);
}

[[noreturn]] void run_writer(const SavedFileUnderTest& file, int writer, int entries) {
  bool ok = true;
  for (int n = 0; n < entries; ++n) {
    // The call stands before `&& ok`, so a failed entry does not skip the later ones.
    ok = file.add(harness_key(writer, n)) && ok;
    if (n % 2 == 1) ok = file.remove(harness_key(writer, n)) && ok;
  }
  ::_exit(ok ? 0 : 1);
}

bool exited_cleanly(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string harness_key(int writer, int entry) {
  std::string key(1, 'w');
  key.append(std::to_string(writer));
  key.push_back('e');
  key.append(std::to_string(entry));
  return key;
}

ConcurrencyReport run_concurrent_writers(const SavedFileUnderTest& file, int writers, int entries) {
  ConcurrencyReport report;
  int stop[2], tally_pipe[2];
  if (::pipe(stop) != 0 || ::pipe(tally_pipe) != 0) {
    report.failed_writers = writers;
    return report;
  }
  ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
  const pid_t reader = ::fork();
  // The reader drops its own copy of the stop pipe's write end; holding it, it would never see end
  // of file.
  if (reader == 0) {
    ::close(stop[1]);
    ::close(tally_pipe[0]);
    run_reader(file, stop[0], tally_pipe[1]);
  }
  ::close(stop[0]);
  ::close(tally_pipe[1]);
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(stop[1]);
      run_writer(file, w, entries);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children)
    if (pid < 0 || !exited_cleanly(pid)) ++report.failed_writers;
  ::close(stop[1]);
  ReaderTally tally;
  // If the reader dies before reporting, this read meets end of file instead of blocking, because
  // the parent closed its write end before forking the writers.
  const bool told = ::read(tally_pipe[0], &tally, sizeof tally) == static_cast<ssize_t>(sizeof tally);
  ::close(tally_pipe[0]);
  if (reader < 0 || !exited_cleanly(reader) || !told) ++report.failed_reads;
  report.reads = tally.reads;
  report.failed_reads += tally.failed_reads;
  if (tally.bad_lines > 0) report.bad_lines.push_back(tally.first_bad);

  std::vector<std::string> lines;
  if (!file.read(lines)) {
    ++report.failed_reads;
    return report;
  }
  std::map<std::string, int> seen;
  for (const std::string& line : lines) {
    if (!file.well_formed(line) && report.bad_lines.size() < kBadLinesKept) report.bad_lines.push_back(line);
    // Malformed lines are counted under their key too, so they can also show up as unexpected or
    // duplicated.
    ++seen[file.key_of(line)];
  }
  // Even entries survive: 2 writers with 3 entries each leave w0e0, w0e2, w1e0 and w1e2.
  std::set<std::string> expected;
  for (int w = 0; w < writers; ++w)
    for (int n = 0; n < entries; n += 2) expected.insert(harness_key(w, n));
  for (const std::string& key : expected) {
    auto it = seen.find(key);
    if (it == seen.end()) report.missing.push_back(key);
    else if (it->second > 1) report.duplicated.push_back(key);
  }
  for (const auto& [key, count] : seen)
    if (!expected.count(key)) report.unexpected.push_back(key);
  return report;
}

CrashReport run_killed_rewrites(int rounds, unsigned seed, int max_delay_us,
                                const std::function<bool(const std::string& content)>& rewrite,
                                const std::function<std::string()>& read_whole,
                                const std::function<std::string(int round)>& content) {
  CrashReport report;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(0, max_delay_us);
  for (int round = 0; round < rounds; ++round) {
    // Read anew each round, since the last kill may have left either content.
    const std::string before = read_whole();
    const std::string after = content(round);
    const pid_t child = ::fork();
    if (child == 0) {
      for (;;) rewrite(after);
    }
    // A failed fork ends the run early, so `rounds` in the report can be lower than asked for.
    if (child < 0) break;
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    // The child is reaped before the file is read, so it can no longer be writing during the
    // comparison.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ++report.rounds;
    const std::string now = read_whole();
    if (now != before && now != after) {
      if (report.torn++ == 0) report.first_failure = now;
    }
  }
  return report;
}

}  // namespace vexo::test
