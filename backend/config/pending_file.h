// The pending configured-profile file "/scratch/Quorix/config_prof.txt": the
// configured values of every controller's functions between their edits and
// SaveProfile. Every change is one read-modify-write under the saved files'
// lock, rewritten through a temporary copy that is renamed over the file, so
// a crash leaves the old or the new content and never half a line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/config/pending_lines.h"

namespace vexo::profile {

inline constexpr const char* kPendingFile = "/scratch/Quorix/config_prof.txt";
inline constexpr unsigned kPendingMode = 0644;

// Removes the file and a temporary copy a crash left (start-up). True when both are gone.
bool remove_pending_file();

// Drops every line of the controller. False when the file is missing or
// cannot be rewritten (it is left as it was).
bool drop_controller_lines(const PendingKey& key);

// The line a read answers (see find_pending); none when the file is missing,
// holds no line of the key or cannot be read. *failed (when given) tells the
// last case, which also sets the status PendingFileUnusable.
std::optional<PendingRecord> read_pending(const PendingKey& key, std::optional<std::string_view> function,
                                          bool* failed = nullptr);

// What a replacement of a field came to.
enum class PendingEdit {
  kDone,
  kNothingToEdit,  // no file, or no line of the key (the caller keeps its cached value)
  kFailed,         // the value may not stand in a field, or the file cannot be read or rewritten: status set
};
// Replaces one field in every line of the controller (or of one function).
PendingEdit set_pending_field(const PendingKey& key, std::optional<std::string_view> function, size_t index,
                              std::string_view value);

// Writes a controller's lines during one build of its configured profile:
// begin() drops the controller's old lines; add() collects the new ones port
// by port; commit() puts them in the file beside the other controllers' lines.
// A build that never commits leaves the file without the controller's lines.
class PendingWriter {
 public:
  explicit PendingWriter(PendingKey key) : key_(std::move(key)) {}
  void begin();
  // Starts the lines of the next port.
  void next_port() { earlier_ports_ = lines_.size(); }
  // Adds a line. While other controllers' lines stand in the file, a line
  // already added for an earlier port of this build is not added again.
  void add(std::string line);
  bool commit();
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  PendingKey key_;
  bool others_ = false;
  size_t earlier_ports_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace vexo::profile
