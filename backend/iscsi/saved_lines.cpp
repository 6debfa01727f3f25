/*
 * Turns fields into comma-separated lines and back for the three saved iSCSI files, and holds the
 * tables of their field positions. On the way out, the key made from a LogicalHBA and its parents
 * and the other fields pass join_fields, which refuses text that would break the format. On the
 * way in, a line is split or its beginning is compared with a key text. The tables and lookups
 * count fields from 1, the split vectors from 0.
 */
#include "backend/iscsi/saved_lines.h"

#include <strings.h>

#include <array>
#include <cstdio>

#include "backend/adapter/prop_util.h"

namespace vexo::iscsi {
namespace {

// Indexed by the value of SavedKind, so the rows must stay in the order Target, Portal, Initiator.
// The secret fields must agree with kOptionFields: for a portal, InitiatorSecret and TargetSecret
// are 13 and 15 in both tables.
constexpr std::array<SavedFileInfo, 3> kFiles = {{
    {"/scratch/Quorix/savetgt.txt", "/scratch/Quorix/temp_tgt.txt", 22, {15, 17}},
    {"/scratch/Quorix/savestp.txt", "/scratch/Quorix/temp_stp.txt", 18, {13, 15}},
    {"/scratch/Quorix/intr_logopts.txt", "/scratch/Quorix/temp_logopts.txt", 15, {10, 12}},
}};

// Field of each login option per kind (target, portal, initiator), in the
// order of kLoginOptionNames.
constexpr u32 kOptionFields[12][3] = {
    {9, 7, 4},   {10, 8, 5},  {11, 9, 6},  {12, 10, 7},  {13, 11, 8},  {14, 12, 9},
    {15, 13, 10}, {16, 14, 11}, {17, 15, 12}, {19, 16, 13}, {20, 17, 14}, {21, 18, 15},
};

bool equal(std::string_view a, std::string_view b, bool ignore_case) {
  return ignore_case ? vexo::adapter::same_text(a, b) : a == b;
}

}  // namespace

const SavedFileInfo& saved_file(SavedKind kind) { return kFiles[static_cast<size_t>(kind)]; }

size_t longest_line(SavedKind kind) {
  const u32 n = saved_file(kind).fields;
  // Counts the commas but not the final line feed: a target line has at most 22 * 255 + 21 = 5631
  // characters.
  return n * 255 + (n - 1);
}

std::string entry_key(i32 controller, i32 function, i32 lhba) {
  char key[128];
  std::snprintf(key, sizeof key, "Stoneweaver%d,iSCSIPhysicalHBA%d,LogicalHBA%d", controller, function, lhba);
  return key;
}

std::string entry_key_of(hm_node* lhba) {
  hm_node* function = lhba ? lhba->parent : nullptr;
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller) return {};
  return entry_key(vexo::adapter::instance_of(controller), vexo::adapter::instance_of(function),
                   vexo::adapter::instance_of(lhba));
}

bool safe_field(std::string_view field) {
  if (field.size() > 255) return false;
  for (char c : field) {
    // Where char is signed, bytes from 0x80 up would be negative without the cast, compare below
    // 0x20 and be refused.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == ',' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

std::optional<std::string> join_fields(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!safe_field(fields[i])) return std::nullopt;
    if (i) line.push_back(',');
    line.append(fields[i]);
  }
  line.push_back('\n');
  return line;
}

std::vector<std::string_view> split_field_views(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t comma = line.find(',', start);
    // Empty fields are kept so that positions stay fixed: "a,,b" gives three fields, and an empty
    // line gives one empty field.
    fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

std::vector<std::string> split_fields(std::string_view line) {
  const std::vector<std::string_view> views = split_field_views(line);
  return {views.begin(), views.end()};
}

bool matches_key_text(std::string_view line, std::string_view key, bool ignore_case) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (line.size() < key.size() || !equal(line.substr(0, key.size()), key, ignore_case)) return false;
  // The key must end where a field ends, or a key ending in LogicalHBA1 would also match the line
  // of LogicalHBA10.
  return line.size() == key.size() || line[key.size()] == ',';
}

u32 login_option_field(SavedKind kind, std::string_view property) {
  for (size_t i = 0; i < 12; ++i)
    if (vexo::adapter::same_text(property, kLoginOptionNames[i])) return login_option_field_at(kind, i);
  return 0;
}

u32 login_option_field_at(SavedKind kind, size_t index) {
  return index < 12 ? kOptionFields[index][static_cast<size_t>(kind)] : 0;
}

bool secret_property(std::string_view property) {
  return vexo::adapter::same_text(property, "InitiatorSecret") || vexo::adapter::same_text(property, "TargetSecret");
}

std::string loggable_line(SavedKind kind, std::string_view line) {
  std::vector<std::string> fields = split_fields(line);
  // A line too short to reach a secret field is left as it is there.
  for (u32 secret : saved_file(kind).secret_fields)
    if (secret <= fields.size()) fields[secret - 1] = "****";
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out.push_back(',');
    out.append(fields[i]);
  }
  return out;
}

}  // namespace vexo::iscsi
