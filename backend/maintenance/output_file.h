// Output files the client names (core dump, firmware CLI text, ARM log, FAT
// data): one descriptor per action, never through a link, owner-only, and
// only onto a regular file. The file may hold the adapter's stored secrets.
#pragma once

#include <span>

#include "engine/hm.h"

namespace vexo::maintenance {

class OutputFile {
 public:
  enum class Mode { Truncate, Append };
  // Opens path O_WRONLY|O_CREAT|O_NOFOLLOW (O_TRUNC or O_APPEND), mode 0600
  // when created; refuses what is not a regular file.
  OutputFile(const char* path, Mode mode);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // The whole span or false.
  bool write(std::span<const u8> bytes);
  bool write(const void* data, size_t length) { return write({static_cast<const u8*>(data), length}); }
  // errno of the failed open (0 when it opened).
  int open_error() const { return error_; }
  // Cuts the file back to the length it had when opened (appended bytes
  // undone); false when it cannot.
  bool undo_writes();
  // Closes now; false when the last writes did not reach the file.
  bool close();

 private:
  int fd_ = -1;
  int error_ = 0;
  long long opened_length_ = 0;
};

// Deletes path when it is a regular file (a link or anything else stays).
void remove_regular_file(const char* path);

}  // namespace vexo::maintenance
