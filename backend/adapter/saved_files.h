// Readers of the comma-separated saved files under /scratch/Quorix/, the
// preparation of the library's folders and the start-up check that deletes a
// saved iSCSI file with a malformed line.
#pragma once

#include <cstddef>
#include <cstdio>

#include "engine/hm.h"

extern "C" {

// Field n (from 1) of line split at any of the delimiters, as a new buffer
// (vexo_dfree), without a trailing line feed; NULL when the line holds no
// delimiter, n < 1 or the line has fewer fields.
char* parse_file(const char* line, i32 n, const char* delimiters);
// 0 when the first key_count fields equal the keys (case ignored); copies
// fields 1..total into values (cut to 255), leaving missing ones untouched.
u32 VEXO_get_iscsi_data_from_file(const char* line, const char keys[][256], char values[][256], i32 total,
                                  i32 key_count);
// The whole stream as one new terminated text (vexo_dfree), with its size and
// line-feed count; NULL for a NULL stream, an empty file, a file above
// vexo::adapter::kMaxSavedFileBytes or no memory.
char* VEXO_get_file_data(FILE* stream, u32* size, u32* lines);
u32 word_count(const char* text, const char* word);

// Prepares the folders, clears the stopwatches, runs the start-up check and
// sets the modes of the saved files; returns the ESX flavour.
u32 VEXO_config_dir_permssions(void);
u32 VEXO_check_for_corrupted_database(void);
// Sets the mode of an existing file: 0600 for the saved iSCSI files (they hold
// CHAP secrets) and their temporary copies, 0644 for any other file.
void VEXO_change_permissions_file(const char* path);

}  // extern "C"

namespace vexo::adapter {
// The largest saved file read whole: thousands of full-length saved lines.
inline constexpr size_t kMaxSavedFileBytes = 16u << 20;
// Creates "/scratch/" (classic ESX only) and "/scratch/Quorix/" or sets their mode.
u32 prepare_folders();
// Gives the open file `mode`, unless it has that mode already (a steady
// start-up changes no file); false when the mode could not be set.
bool set_file_mode(int fd, unsigned mode);
}  // namespace vexo::adapter
