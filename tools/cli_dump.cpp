// dump and restore: the hierarchy's text dump of what was configured, written
// from ROOT with the writable properties, and its replay.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

}  // namespace

// dump [FILE]
Result run_dump(const Args& args) {
  if (args.size() > 2) {
    error("dump takes at most one file name (see dump --help)");
    return kUsage;
  }
  if (args.size() == 1) {
    std::fflush(stdout);
    save_node(nullptr, stdout, PROP_WRITABLE);
    std::fflush(stdout);
    return kOk;
  }
  const std::string name = unquote(args[1]);
  File out{std::fopen(name.c_str(), "w")};
  if (!out.f) {
    error("dump: cannot write " + name + ": " + std::strerror(errno));
    return kFailed;
  }
  save_node(nullptr, out.f, PROP_WRITABLE);
  if (std::fflush(out.f) != 0 || std::ferror(out.f)) {
    error("dump: writing " + name + " failed: " + std::strerror(errno));
    return kFailed;
  }
  return kOk;
}

// restore FILE
Result run_restore(const Args& args) {
  if (args.size() != 2) {
    error("restore takes one file name (see restore --help)");
    return kUsage;
  }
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
  // The library passes over a last line without its newline.
  bool last_line_open = false;
  if (st.st_size > 0 && std::fseek(in.f, -1, SEEK_END) == 0) {
    last_line_open = std::fgetc(in.f) != '\n';
    std::rewind(in.f);
  }
  const uint32_t r = restore_hm(in.f);
  if (r != 0) {
    // The restore goes on past a line that fails and tells the first failure.
    library_error("restore " + name + " (some lines were not restored)", r,
                  "a node they name is missing in this tree, or a handler failed without giving a reason");
  } else {
    library_notice("restore " + name);
  }
  if (last_line_open) note("restore " + name + ": the last line has no newline and was not restored");
  return r != 0 ? kFailed : kOk;
}

}  // namespace vexo::cli
