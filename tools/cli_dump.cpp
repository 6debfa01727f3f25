// dump and restore: the hierarchy's text dump of what was configured, written
// from ROOT with the writable properties, and its replay.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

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
  return write_dump(name);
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
  const uint32_t r = restore_hm(in.f);
  if (r != 0) {
    // The restore goes on past a line that fails and tells the first failure.
    library_error("restore " + name + " (some lines were not restored)", r,
                  "a node they name is missing in this tree, or a handler failed without giving a reason");
  } else {
    library_notice("restore " + name);
  }
  return r != 0 ? kFailed : kOk;
}

}  // namespace vexo::cli
