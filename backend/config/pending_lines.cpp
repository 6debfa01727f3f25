/*
 * Splits, builds, matches and edits the comma-separated lines of the pending profile file, working
 * only on strings in memory. A lookup or edit splits each line with its fields cut to the read
 * width and lets belongs compare the key fields; find_pending, without_controller and
 * replace_field all go by that answer. Building runs the other way, from pending_prefix for a port
 * to pending_line for each function. No state is kept between calls.
 */
#include "backend/config/pending_lines.h"

#include <strings.h>

#include <cstdio>

namespace vexo::profile {
namespace {

// Sizes are compared first, so the bounded compare stays inside both views, which need no
// terminating NUL.
bool same(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool nic_line(const PendingRecord& r) { return same(r[kProtocolField], "NIC") || same(r[kProtocolField], "NIC+RoCE"); }

}  // namespace

PendingRecord split_pending_line(std::string_view line, size_t width) {
  PendingRecord record;
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  size_t field = 0;
  // Stops after seven fields or when no comma is left: "a,b" fills fields 0 and 1 and leaves the
  // other five empty.
  while (field < kPendingFields) {
    const size_t comma = line.find(',');
    std::string_view text = line.substr(0, comma);
    if (width && text.size() > width) text = text.substr(0, width);
    record[field++] = std::string(text);
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  return record;
}

std::string pending_prefix(std::string_view serial, std::string_view bus, int profile_id, std::string_view mc_type) {
  if (mc_type.size() > kPendingFieldWidth) mc_type = mc_type.substr(0, kPendingFieldWidth);
  std::string prefix;
  prefix.append(serial).append(",").append(bus).append(",").append(std::to_string(profile_id)).append(",");
  prefix.append(mc_type);
  return prefix;
}

std::string pending_line(std::string_view prefix, u16 pf_number, std::string_view protocol,
                         std::string_view sriov_state) {
  char number[16];
  std::snprintf(number, sizeof number, "0x%x", pf_number);
  std::string line(prefix);
  line.append(",").append(number).append(",").append(protocol).append(",").append(sriov_state);
  if (line.size() > kPendingMaxLine) line.resize(kPendingMaxLine);
  return line;
}

bool belongs(const PendingRecord& r, const PendingKey& key, std::optional<std::string_view> function) {
  // The key is cut like the fields read back; a 40-character serial would otherwise never equal
  // its 34-character field.
  auto cut = [](std::string_view s) { return s.substr(0, kPendingFieldWidth); };
  if (!same(r[kSerialField], cut(key.serial)) || !same(r[kBusField], cut(key.bus))) return false;
  return !function || same(r[kFunctionField], cut(*function));
}

std::optional<PendingRecord> find_pending(const std::vector<std::string>& lines, const PendingKey& key,
                                          std::optional<std::string_view> function) {
  std::optional<PendingRecord> first_nic;
  size_t nic_lines = 0;
  for (const std::string& line : lines) {
    PendingRecord r = split_pending_line(line);
    if (!belongs(r, key, function)) continue;
    // Without a function, or for a line that is not NIC, the first match answers at once; a NIC
    // line is held back in case a second follows.
    if (!function || !nic_line(r)) return r;
    // A NIC function that carries RoCE has its NIC line, then its NIC+RoCE line.
    if (++nic_lines == 2) return r;
    first_nic = std::move(r);
  }
  return first_nic;
}

std::vector<std::string> without_controller(const std::vector<std::string>& lines, const PendingKey& key) {
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (!belongs(split_pending_line(line), key, std::nullopt)) kept.push_back(line);
  return kept;
}

bool valid_field(std::string_view value) {
  // The explicit length 4 keeps the NUL in the set; a plain literal would end before it.
  return value.size() <= kPendingFieldWidth && value.find_first_of(std::string_view(",\r\n\0", 4)) == value.npos;
}

std::optional<size_t> replace_field(std::vector<std::string>& lines, const PendingKey& key,
                                    std::optional<std::string_view> function, size_t index, std::string_view value) {
  if (index >= kPendingFields || !valid_field(value)) return std::nullopt;
  size_t changed = 0;
  for (std::string& line : lines) {
    if (!belongs(split_pending_line(line), key, function)) continue;
    // Split again without a width, so that the rewrite does not shorten fields that were cut only
    // for matching.
    PendingRecord whole = split_pending_line(line, 0);
    whole[index] = std::string(value);
    std::string joined = whole[0];
    for (size_t i = 1; i < kPendingFields; ++i) joined.append(",").append(whole[i]);
    line = std::move(joined);
    ++changed;
  }
  return changed;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string content;
  for (const std::string& line : lines) content.append(line).append("\n");
  return content;
}

}  // namespace vexo::profile
