// The one checked open of a fixed host file, low enough for every layer: the
// debug log and the lock files of the engine use it as the host services do.
// It never follows a link at the last name, never blocks on a FIFO, and keeps
// only a regular file that belongs to the process's effective user.
#pragma once

#include <sys/types.h>

namespace vexo::host {

// open(2) of `path` (already below the host root) with O_NOFOLLOW|O_NONBLOCK|
// O_CLOEXEC added. Refuses (closes, returns -1 with errno set: EINVAL for what
// is not a regular file, EPERM for a file of another user) and otherwise
// clears O_NONBLOCK. A file this open creates gets exactly `mode` through
// fchmod on the descriptor, and *created (when given) says so. O_TRUNC is
// applied only once the descriptor passed the checks.
int open_checked(const char* path, int flags, mode_t mode, bool* created = nullptr);

// open(2) again while a signal interrupts it; no check and no added flag.
int open_retrying(const char* path, int flags, mode_t mode);

// 0 when `fd` is a regular file of the effective user; else -1 with errno
// set as open_checked sets it.
int check_descriptor(int fd);

}  // namespace vexo::host
