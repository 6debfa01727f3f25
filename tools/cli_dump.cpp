// dump and restore: the hierarchy's text dump of what was configured, written
// from ROOT with the writable properties, and its replay.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/dump_text.h"
#include "engine/vexo.h"
#include "tools/cli.h"

namespace vexo::cli {
namespace {

struct File {
  FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

// The folder of a file name, for its sync after the rename.
std::string folder_of(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// The dump goes to a copy beside the file, synced, then renamed over it: a
// dump killed half-way leaves the previous dump whole and no cut file.
Result write_dump(const std::string& name) {
  const std::string copy = name + ".tmp" + std::to_string(getpid());
  const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  File out{fd >= 0 ? fdopen(fd, "w") : nullptr};
  if (!out.f) {
    const int saved = errno;
    if (fd >= 0) {
      close(fd);
      unlink(copy.c_str());
    }
    error("dump: cannot write " + name + ": " + std::strerror(saved));
    return kFailed;
  }
  save_node(nullptr, out.f, PROP_WRITABLE);
  bool ok = std::fflush(out.f) == 0 && !std::ferror(out.f) && fsync(fileno(out.f)) == 0;
  int saved = errno;
  ok = std::fclose(std::exchange(out.f, nullptr)) == 0 && ok;
  if (ok && rename(copy.c_str(), name.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(copy.c_str());
    error("dump: writing " + name + " failed: " + std::strerror(saved));
    return kFailed;
  }
  const int folder = open(folder_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return kOk;
}

// What the client names of a line the restore could not apply: its kind and
// path ("PROPERTY|ROOT/VEXODebugLevel"), never its values, which may be
// anything a file holds.
std::string line_label(std::string_view line) {
  const size_t kind = line.find('|');
  const size_t path = kind == std::string_view::npos ? kind : line.find('|', kind + 1);
  return printable(line.substr(0, std::min<size_t>(path, 255)));
}

bool is_dump_line(std::string_view line) {
  const std::string_view kind = vexo::dump::first_field(line);
  return kind == "GROUP" || kind == "PROPERTY" || kind == "SYMLINK";
}

// The labels of a file's lines, in order, and whether any is a line of a dump.
struct Lines {
  std::vector<std::string> labels;
  bool any_dump_line = false;
};

Lines read_labels(FILE* in) {
  Lines lines;
  char* text = nullptr;
  size_t capacity = 0;
  for (ssize_t n; (n = getline(&text, &capacity, in)) >= 0;) {
    const std::string_view line(text, static_cast<size_t>(n));
    lines.any_dump_line = lines.any_dump_line || is_dump_line(line);
    lines.labels.push_back(line_label(line.substr(0, line.find('\n'))));
  }
  std::free(text);
  return lines;
}

// The lines named one by one when a restore fails; the rest are counted.
constexpr size_t kLinesNamed = 20;

}  // namespace

Result check_dump(const Args& args) {
  if (args.size() <= 2) return kOk;
  error("dump takes at most one file name (see dump --help)");
  return kUsage;
}

Result check_restore(const Args& args) {
  if (args.size() == 2) return kOk;
  error("restore takes one file name (see restore --help)");
  return kUsage;
}

// dump [FILE]
Result run_dump(const Args& args) {
  if (args.size() == 1) {
    std::fflush(stdout);
    save_node(nullptr, stdout, PROP_WRITABLE);
    std::fflush(stdout);
    return kOk;
  }
  const std::string name = unquote(args[1]);
  return write_dump(name);
}

// restore FILE
Result run_restore(const Args& args) {
  const std::string name = unquote(args[1]);
  File in{std::fopen(name.c_str(), "r")};
  if (!in.f) {
    error("restore: cannot read " + name + ": " + std::strerror(errno));
    return kFailed;
  }
  // A folder opens like a file and reads as nothing: it would "restore" nothing
  // and succeed.
  struct stat st {};
  if (fstat(fileno(in.f), &st) != 0 || !S_ISREG(st.st_mode)) {
    error("restore: " + name + " is not a file");
    return kFailed;
  }
  // The library passes over lines that are none of the dump's: a file of
  // none of them would restore nothing and succeed.
  const Lines lines = read_labels(in.f);
  if (!lines.any_dump_line) {
    error("restore: " + name + " is not a dump: it holds no GROUP, PROPERTY or SYMLINK line");
    return kFailed;
  }
  std::rewind(in.f);
  std::vector<uint32_t> failed;
  const uint32_t r = vexo::dump::restore(in.f, [&](uint32_t line) { failed.push_back(line); });
  if (r == 0) {
    library_notice("restore " + name);
    return kOk;
  }
  // The restore goes on past a line that fails and tells the first failure.
  library_error("restore " + name + " (some lines were not restored)", r,
                "a node they name is missing in this tree, or a handler failed without giving a reason");
  for (size_t i = 0; i < failed.size() && i < kLinesNamed; ++i) {
    const uint32_t line = failed[i];
    const std::string label = line >= 1 && line <= lines.labels.size() ? " (" + lines.labels[line - 1] + ")" : "";
    error("restore " + name + ": line " + std::to_string(line) + " was not restored" + label);
  }
  if (failed.size() > kLinesNamed)
    error("restore " + name + ": " + std::to_string(failed.size() - kLinesNamed) + " more lines were not restored");
  return kFailed;
}

}  // namespace vexo::cli
