// Lines of the pending configured-profile file: seven comma-separated fields
// per configured function (serial number and PCI bus of the controller, the
// configured profile id, the port's multichannel type, the function number,
// its protocol and SR-IOV state). A controller's lines are keyed by fields 0
// and 1, a function's by fields 0, 1 and 4; keys compare without regard to
// case. These are the pure rules; pending_file.h reads and rewrites the file.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/hm.h"

namespace vexo::profile {

inline constexpr size_t kPendingFields = 7;
inline constexpr size_t kPendingFieldWidth = 34;  // a field read back is cut to this
inline constexpr size_t kPendingMaxLine = 511;  // the longest line the library writes
// The longest line read back: a longer one (no line the library wrote) makes
// the file unusable rather than cutting it into lines of their own.
inline constexpr size_t kPendingReadLimit = 64 * 1024;

enum PendingField : size_t {
  kSerialField = 0,
  kBusField = 1,
  kProfileIdField = 2,
  kMcTypeField = 3,
  kFunctionField = 4,
  kProtocolField = 5,
  kSriovField = 6,
};

using PendingRecord = std::array<std::string, kPendingFields>;

struct PendingKey {
  std::string serial;
  std::string bus;
};

// The fields of a line (without its line feed); missing fields stay empty.
// `width` cuts every field (kPendingFieldWidth for reads, 0 for none).
PendingRecord split_pending_line(std::string_view line, size_t width = kPendingFieldWidth);

// "%s,%s,%d,%s": the first four fields of a port's lines (the multichannel
// name cut to 34 characters).
std::string pending_prefix(std::string_view serial, std::string_view bus, int profile_id, std::string_view mc_type);
// The prefix and fields 4 to 6 ("0x%x" of pf_number), without a line feed.
std::string pending_line(std::string_view prefix, u16 pf_number, std::string_view protocol,
                         std::string_view sriov_state);

// Whether a line belongs to the controller (and, with a function, to that function).
bool belongs(const PendingRecord& record, const PendingKey& key, std::optional<std::string_view> function);

// The line a read answers: a controller's first line; for a function its line,
// or of its two NIC lines (NIC, then NIC+RoCE) the second. None when no line
// of the key is in the file.
std::optional<PendingRecord> find_pending(const std::vector<std::string>& lines, const PendingKey& key,
                                          std::optional<std::string_view> function);

// The lines without those of the controller.
std::vector<std::string> without_controller(const std::vector<std::string>& lines, const PendingKey& key);

// Text a field may take: no separator, no line break, no NUL, at most 34 characters.
bool valid_field(std::string_view value);

// Replaces field `index` in every line of the key (every line of the function
// when one is given); other fields are kept as they stand. The number of
// lines changed; none when the value may not stand in a field.
std::optional<size_t> replace_field(std::vector<std::string>& lines, const PendingKey& key,
                                    std::optional<std::string_view> function, size_t index, std::string_view value);

// The file's content for these lines: each followed by a line feed.
std::string join_lines(const std::vector<std::string>& lines);

}  // namespace vexo::profile
