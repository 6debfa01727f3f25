// Saved files that lose nothing: descriptors opened without following links
// and checked before use, one whole-file lock between processes beside the
// saved files, crash-safe rewrites and whole-line appends and reads.
//
// Every path is a fixed path of the system ("/scratch/Quorix/savetgt.txt");
// the host root is put in front of it here, as the other file services do.
//
// A read-modify-write holds a FileLock for the folder across its read and its
// rewrite; rewrite_file, append_line and read_lines take the same lock
// themselves, which is free when the calling thread already holds it.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::host {

// open(2) of root + path with O_NOFOLLOW|O_NONBLOCK|O_CLOEXEC added. Refuses
// (closes, returns -1 with errno set) what is not a regular file or not owned
// by the effective user; O_NONBLOCK is cleared on what it keeps. A file it
// creates gets exactly `mode` through fchmod on the descriptor. O_TRUNC is
// applied only once the descriptor passed the checks.
int open_fixed(const std::string& path, int flags, mode_t mode);

// open_fixed of root + path for reading, as a stdio stream; NULL when refused
// or missing.
FILE* open_fixed_stream(const std::string& path);

// Makes the folder root + path (and any missing folder above it) with `mode`,
// or sets `mode` on the folder that stands there through a descriptor of that
// very folder. A link or anything else at the name is left alone and logged.
// True when a folder of that mode stands there.
bool prepare_folder(const std::string& path, mode_t mode);

// The companion lock file of a saved file: one stable file in the same folder.
std::string lock_path_for(const std::string& path);

// Whole-file fcntl write lock (F_SETLKW) on the companion lock file of `path`.
// Threads of one process exclude each other too; a thread that already holds
// the folder's lock gets a nested guard that is held at once.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return held_; }
  struct State;  // per lock file, private to the service

 private:
  State* state_ = nullptr;
  bool held_ = false;
};

// The temporary copy a rewrite of `path` writes first, unless the file's
// format names its own (`copy`, a fixed path in the same folder).
std::string temporary_copy_of(const std::string& path);

// Under the lock: removes a leftover temporary copy, creates the copy
// O_CREAT|O_EXCL|O_NOFOLLOW with `mode`, writes `content`, fsyncs, renames it
// over the file and fsyncs the folder. False leaves the old file whole.
bool rewrite_file(const std::string& path, std::string_view content, mode_t mode, const std::string& copy = {});

// Under the lock: appends `line` (a line feed is added when missing, and one
// is put first when the file's last line has none) in one write, then fsyncs.
// A file created here gets `mode`. False leaves the file as it was.
bool append_line(const std::string& path, std::string_view line, mode_t mode);

// Under the lock: the file's whole lines without their line feeds; a last line
// without one counts. A missing file gives no lines and true. False (and no
// lines) when a line is longer than max_line bytes or the file cannot be read.
bool read_lines(const std::string& path, size_t max_line, std::vector<std::string>& lines);

// Under the lock: removes the file and its temporary copy. True when the file
// is gone (also when it was missing).
bool remove_file(const std::string& path);

// How many rewrites, appends and removals this process has asked for so far:
// a caller that found a file missing need not look again while it is the same.
uint64_t writes_asked();

}  // namespace vexo::host
