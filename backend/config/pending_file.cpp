/*
 * Keeps the pending profile lines of several controllers in one shared text file. Edits take the
 * file lock, read every line, change those of one controller and rewrite the whole file, so the
 * lock must span both the read and the rewrite. PendingWriter gathers a controller's new lines in
 * memory between begin and commit.
 */
#include "backend/config/pending_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "ground/host_root.h"
#include "host/safe_file.h"

namespace vexo::profile {
namespace {

bool read_all(std::vector<std::string>& lines) {
  return vexo::host::read_lines(kPendingFile, kPendingReadLimit, lines);
}

void note_unusable() {
  pdebug(kBackend, 3, "%s: cannot read or rewrite %s\n", "pending_file", kPendingFile);
  vexo::set_status(vexo::Status::PendingFileUnusable);
}

}  // namespace

// A start-up that finds neither the file nor a copy has nothing to remove:
// it takes no lock and syncs no folder.
bool remove_pending_file() {
  auto missing = [](const std::string& path) {
    struct stat st;
    // Only ENOENT counts as missing; after any other error the removal is still tried.
    return ::lstat(vexo::host::host_path(path).c_str(), &st) != 0 && errno == ENOENT;
  };
  if (missing(kPendingFile) && missing(vexo::host::temporary_copy_of(kPendingFile))) return true;
  return vexo::host::remove_file(kPendingFile);
}

bool drop_controller_lines(const PendingKey& key) {
  vexo::host::FileLock lock(kPendingFile);
  std::vector<std::string> lines;
  // A missing file reads as no lines and so gives false, while a file without this controller's
  // lines gives true and is not rewritten.
  if (!lock.held() || !read_all(lines) || lines.empty()) return false;
  const std::vector<std::string> kept = without_controller(lines, key);
  if (kept.size() == lines.size()) return true;
  return vexo::host::rewrite_file(kPendingFile, join_lines(kept), kPendingMode);
}

std::optional<PendingRecord> read_pending(const PendingKey& key, std::optional<std::string_view> function,
                                          bool* failed) {
  std::vector<std::string> lines;
  const bool read = read_all(lines);
  if (failed) *failed = !read;
  if (!read) {
    note_unusable();
    return std::nullopt;
  }
  return find_pending(lines, key, function);
}

PendingEdit set_pending_field(const PendingKey& key, std::optional<std::string_view> function, size_t index,
                              std::string_view value) {
  // The value is checked before the lock is taken, so a refused value never touches the file.
  if (!valid_field(value)) {
    vexo::set_status(vexo::Status::IpInvalidValue);
    return PendingEdit::kFailed;
  }
  vexo::host::FileLock lock(kPendingFile);
  std::vector<std::string> lines;
  if (!lock.held() || !read_all(lines)) {
    note_unusable();
    return PendingEdit::kFailed;
  }
  // A missing file reads as no lines.
  const std::optional<size_t> changed = replace_field(lines, key, function, index, value);
  if (!changed || *changed == 0) return PendingEdit::kNothingToEdit;
  if (!vexo::host::rewrite_file(kPendingFile, join_lines(lines), kPendingMode)) {
    note_unusable();
    return PendingEdit::kFailed;
  }
  return PendingEdit::kDone;
}

// The old lines leave the file at once, before new ones are gathered. Whether other lines remain
// decides if add looks for duplicates.
void PendingWriter::begin() {
  lines_.clear();
  earlier_ports_ = 0;
  drop_controller_lines(key_);
  std::vector<std::string> rest;
  others_ = read_all(rest) && !rest.empty();
}

void PendingWriter::add(std::string line) {
  if (others_) {
    const auto earlier = lines_.begin() + static_cast<std::ptrdiff_t>(earlier_ports_);
    if (std::find(lines_.begin(), earlier, line) != earlier) {
      pdebug(kBackend, 5, "%s:Duplicate enrty found.\n", "VEXO_enum_cfg_profile_port_function");
      return;
    }
  }
  lines_.push_back(std::move(line));
}

bool PendingWriter::commit() {
  vexo::host::FileLock lock(kPendingFile);
  std::vector<std::string> lines;
  if (!lock.held() || !read_all(lines)) return false;
  // The file is read afresh, so lines other controllers gained since begin survive, and this
  // controller's are replaced instead of doubled.
  std::vector<std::string> content = without_controller(lines, key_);
  content.insert(content.end(), lines_.begin(), lines_.end());
  return vexo::host::rewrite_file(kPendingFile, join_lines(content), kPendingMode);
}

}  // namespace vexo::profile
