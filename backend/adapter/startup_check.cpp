// Folder preparation and the start-up check of the three saved iSCSI files:
// a file with one malformed line is deleted whole before anything restores
// from it.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "backend/adapter/saved_files.h"
#include "engine/hm.h"
#include "ground/checked_open.h"
#include "ground/host_root.h"
#include "host/files.h"
#include "host/safe_file.h"
#include "host/stopwatch.h"

namespace {

struct SavedFile {
  const char* path;
  u32 commas;  // fields - 1
};
// In the order the check runs.
constexpr std::array<SavedFile, 3> kSavedFiles = {{
    {"/scratch/Quorix/savetgt.txt", 21},
    {"/scratch/Quorix/savestp.txt", 17},
    {"/scratch/Quorix/intr_logopts.txt", 14},
}};
constexpr std::array<const char*, 3> kKeyWords = {"Stoneweaver", "iSCSIPhysicalHBA", "LogicalHBA"};

// Files that hold CHAP secrets, and their temporary copies: owner only.
constexpr std::array<const char*, 7> kSecretFiles = {
    "/scratch/Quorix/savetgt.txt",  "/scratch/Quorix/savestp.txt",  "/scratch/Quorix/intr_logopts.txt",
    "/scratch/Quorix/temp_tgt.txt", "/scratch/Quorix/temp_stp.txt", "/scratch/Quorix/temp_logopts.txt",
    "/scratch/Quorix/ima_chap_defaults.txt",  // the IMA plugin's default CHAP settings
};

constexpr mode_t kFolderMode = 0644;

// True when a line (without its line feed) is malformed for a file whose
// lines hold `commas` commas.
bool malformed(std::string_view line, u32 commas, u32* counted) {
  u32 count = 0;
  for (char c : line)
    if (c == ',') ++count;
  *counted = count;
  if (count != commas) return true;
  // The first three non-empty fields, each cut to 34 characters, must hold the
  // key words in turn; a missing second or third field passes.
  size_t word = 0;
  for (size_t start = 0; start <= line.size() && word < kKeyWords.size();) {
    size_t end = line.find(',', start);
    if (end == std::string_view::npos) end = line.size();
    std::string_view field = line.substr(start, end - start);
    if (!field.empty()) {
      if (field.size() > 34) field = field.substr(0, 34);
      if (field.find(kKeyWords[word]) == std::string_view::npos) return true;
      ++word;
    }
    start = end + 1;
  }
  return word == 0;
}

// No saved line comes near this (22 fields of 255 characters); a longer one
// is malformed, and is not held in memory beyond it.
constexpr size_t kMaxLine = 64 * 1024;

// Reads one whole line at a time, without its line feed, up to kMaxLine
// characters (*too_long says a line went past them). A last line without one
// keeps all its characters: cutting one could make a valid file look
// malformed and lose every saved entry. The stream is read in blocks.
class LineReader {
 public:
  explicit LineReader(FILE* f) : f_(f) {}
  // False at the end of the file.
  bool next(std::string& line, bool* too_long) {
    line.clear();
    *too_long = false;
    for (;;) {
      if (at_ == end_ && !fill()) return !line.empty();
      const char* from = block_ + at_;
      const size_t left = end_ - at_;
      const void* feed = std::memchr(from, '\n', left);
      const size_t take = feed ? static_cast<size_t>(static_cast<const char*>(feed) - from) : left;
      if (line.size() + take > kMaxLine) {
        *too_long = true;
        return true;
      }
      line.append(from, take);
      at_ += take;
      if (feed) {
        ++at_;
        return true;
      }
    }
  }

 private:
  bool fill() {
    at_ = 0;
    end_ = std::fread(block_, 1, sizeof block_, f_);
    return end_ > 0;
  }
  FILE* f_;
  char block_[16 * 1024];
  size_t at_ = 0, end_ = 0;
};

}  // namespace

namespace vexo::adapter {

u32 prepare_folders() {
  const u32 flavour = VEXO_get_esx_version();
  if (flavour != vexo::host::kEsxi) vexo::host::prepare_folder("/scratch/", kFolderMode);
  vexo::host::prepare_folder("/scratch/Quorix/", kFolderMode);
  return flavour;
}

bool set_file_mode(int fd, unsigned mode) {
  struct stat st;
  if (fstat(fd, &st) == 0 && (st.st_mode & 07777) == mode) return true;
  return fchmod(fd, static_cast<mode_t>(mode)) == 0;
}

}  // namespace vexo::adapter

extern "C" {

u32 VEXO_check_for_corrupted_database(void) {
  // The saved files' one lock: no writer is half-way through a line meanwhile.
  vexo::host::FileLock lock(kSavedFiles[0].path);
  std::string line;
  for (const SavedFile& file : kSavedFiles) {
    const std::string path = vexo::host::host_path(file.path);
    FILE* f = vexo::host::open_fixed_stream(file.path);
    if (!f) continue;
    bool corrupted = false;
    u32 commas = 0;
    // Whole lines: a valid line can be as long as its 22 fields of 255 characters make it.
    bool too_long = false;
    LineReader reader(f);
    while (!corrupted && reader.next(line, &too_long)) corrupted = too_long || malformed(line, file.commas, &commas);
    VEXO_file_close(f);
    if (corrupted) {
      pdebug(kBackend, 3, "%s:tokens = %d, %s corrupted. So deleting it.\n", "VEXO_check_for_corrupted_database",
             commas, path.c_str());
      VEXO_delete_file(path.c_str());
    }
  }
  return 0;
}

// Only a regular file of this user is re-moded, through its own descriptor:
// a link, a FIFO or a folder at the name is left alone.
void VEXO_change_permissions_file(const char* path) {
  if (!path) return;
  const int fd = vexo::host::open_checked(path, O_RDONLY, 0);
  if (fd < 0) {
    if (errno != ENOENT) pdebug(kBackend, 3, "%s: %s is not a regular file of this user: left alone\n",
                                "VEXO_change_permissions_file", path);
    return;
  }
  mode_t mode = 0644;
  for (const char* secret : kSecretFiles)
    if (vexo::host::host_path(secret) == path) mode = 0600;
  if (!vexo::adapter::set_file_mode(fd, mode)) pdebug(kBackend, 3, "Failed change the permissions for %s file\n", path);
  close(fd);
}

u32 VEXO_config_dir_permssions(void) {
  const u32 flavour = vexo::adapter::prepare_folders();
  std::memset(vexo_glob_timer, 0, sizeof vexo_glob_timer);
  VEXO_check_for_corrupted_database();
  // The saved files, and the IMA plugin's default CHAP settings, which hold
  // secrets too.
  std::array<const char*, kSavedFiles.size() + 1> files{};
  for (size_t i = 0; i < kSavedFiles.size(); ++i) files[i] = kSavedFiles[i].path;
  files.back() = "/scratch/Quorix/ima_chap_defaults.txt";
  for (const char* fixed : files) {
    const std::string path = vexo::host::host_path(fixed);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    pdebug(kBackend, 6, "%s:File %s found.\n", "VEXO_config_dir_permssions", path.c_str());
    VEXO_change_permissions_file(path.c_str());
  }
  return flavour;
}

}  // extern "C"
