// Host file services: opening, closing and deleting files, the whole-file
// write lock between processes, and the ESX flavour.
//
// Writers use the lock pair so: VEXO_file_open (append, or "w" for a
// rewrite's temporary file), vexo_lock_file, write only when the lock was
// obtained, vexo_unlock_file (flushes first), VEXO_file_close. A stream opened
// for writing from the start ("w", "w+") is truncated only once its lock is
// held: VEXO_file_open takes the lock itself for such a stream and keeps it
// until vexo_unlock_file or VEXO_file_close; when that lock cannot be taken
// the open fails and the file keeps its content. Readers take no lock.
#pragma once

#include <cstdio>

#include "engine/hm.h"

namespace vexo::host {
inline constexpr u32 kEsxi = 2;
inline constexpr u32 kClassicEsx = 3;
}  // namespace vexo::host

extern "C" {

// A stdio stream, or NULL (a NULL path or mode gives NULL without a message).
FILE* VEXO_file_open(const char* path, const char* mode);
void VEXO_file_close(FILE* stream);
// Unlinks a file the process can read; anything else is left alone.
void VEXO_delete_file(const char* path);
// Whole-file POSIX write lock, waiting until granted. 0 or 1.
u32 vexo_lock_file(FILE* stream);
// Flushes the stream, then releases the lock. 0 or 1.
u32 vexo_unlock_file(FILE* stream);
// 2 on ESXi, 3 on classic ESX.
u32 VEXO_get_esx_version(void);

}  // extern "C"
