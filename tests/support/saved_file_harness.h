// Crash and concurrency harness for saved files: forked writers that add and
// remove entries at once while a reader checks every line it sees, and a
// writer killed with SIGKILL at random points of its rewrites. Each saved file
// plugs its own add, remove, read and line check in.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vexo::test {

struct SavedFileUnderTest {
  // Adds or removes the entry named `key`; true when the file took it.
  std::function<bool(const std::string& key)> add;
  std::function<bool(const std::string& key)> remove;
  // Every line of the file as a reader of the library sees it.
  std::function<bool(std::vector<std::string>& lines)> read;
  // True when a line has the file's shape (its field count, its key words).
  std::function<bool(const std::string& line)> well_formed;
  // The entry name a line holds.
  std::function<std::string(const std::string& line)> key_of;
};

struct ConcurrencyReport {
  int failed_writers = 0;      // writers with an add or remove that failed
  int failed_reads = 0;        // reads that failed while the writers ran
  long reads = 0;              // reads the reader made
  std::vector<std::string> bad_lines;    // malformed lines the reader saw (first few)
  std::vector<std::string> missing;      // surviving entries not in the file
  std::vector<std::string> duplicated;   // entries found more than once
  std::vector<std::string> unexpected;   // entries in the file that were removed or never added
  bool clean() const {
    return failed_writers == 0 && failed_reads == 0 && bad_lines.empty() && missing.empty() && duplicated.empty() &&
           unexpected.empty();
  }
};

// The entry names writer w uses: "w<w>e<n>".
std::string harness_key(int writer, int entry);

// `writers` processes each add `entries` entries and remove the odd-numbered
// ones again, while one reader process reads the file over and over and checks
// every line. At the end each even-numbered entry must be in the file once.
ConcurrencyReport run_concurrent_writers(const SavedFileUnderTest& file, int writers, int entries);

struct CrashReport {
  int rounds = 0;
  int torn = 0;                // rounds that left neither the old nor the new content
  std::string first_failure;   // what the first torn round left
};

// Each round a child rewrites the file to content(round) over and over and is
// killed with SIGKILL after a random delay of up to max_delay_us; the file
// must then read (read_whole) exactly as before the round or as content(round).
CrashReport run_killed_rewrites(int rounds, unsigned seed, int max_delay_us,
                                const std::function<bool(const std::string& content)>& rewrite,
                                const std::function<std::string()>& read_whole,
                                const std::function<std::string(int round)>& content);

}  // namespace vexo::test
