// The line formats of the three saved iSCSI files: their fields, the entry
// key, key texts and their match, the field of each login option, the check
// that keeps a field from shifting fields or forging lines, and the form of a
// line that the log may show.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/hm.h"

namespace vexo::iscsi {

enum class SavedKind { Target, Portal, Initiator };

struct SavedFileInfo {
  const char* path;
  const char* copy;  // the temporary copy of a rewrite
  u32 fields;
  u32 secret_fields[2];  // 1-based
};
const SavedFileInfo& saved_file(SavedKind kind);
// The longest legal line of a kind: every field 255 characters.
size_t longest_line(SavedKind kind);
inline constexpr mode_t kSavedFileMode = 0600;

// "Stoneweaver%d,iSCSIPhysicalHBA%d,LogicalHBA%d".
std::string entry_key(i32 controller, i32 function, i32 lhba);
// The entry key of a LogicalHBA group from its own and its parents' instances.
std::string entry_key_of(hm_node* lhba);

// A field may hold no comma and no control character (CR, LF, ...), and at
// most 255 characters.
bool safe_field(std::string_view field);
// Fields joined by commas with a final line feed; none when a field is unsafe.
std::optional<std::string> join_fields(const std::vector<std::string>& fields);
// The fields of a line (without its line feed).
std::vector<std::string> split_fields(std::string_view line);
// The same fields as views into the line.
std::vector<std::string_view> split_field_views(std::string_view line);

// Key text: texts joined with commas. A line matches it when the line begins
// with the text followed by a comma or the end of the line.
bool matches_key_text(std::string_view line, std::string_view key, bool ignore_case);

// The field (1-based) of a login-option property in a line kind; 0 for a name
// that is none of the twelve.
u32 login_option_field(SavedKind kind, std::string_view property);
// The field of the login option at `index` of kLoginOptionNames (0 past them).
u32 login_option_field_at(SavedKind kind, size_t index);
// True for the two secret properties.
bool secret_property(std::string_view property);

// The line with its secret fields left out, for the log.
std::string loggable_line(SavedKind kind, std::string_view line);

// Login option values of a line kind, in the order of the login-option table:
// InitialR2T, ImmediateData, HeaderDigest, DataDigest, AuthenticationMethod,
// InitiatorCHAPName, InitiatorSecret, TargetCHAPName, TargetSecret, CHAPParam,
// HeaderParam, DataParam.
inline constexpr const char* kLoginOptionNames[12] = {
    "InitialR2T",     "ImmediateData",     "HeaderDigest",   "DataDigest",
    "AuthenticationMethod", "InitiatorCHAPName", "InitiatorSecret", "TargetCHAPName",
    "TargetSecret",   "CHAPParam",         "HeaderParam",    "DataParam"};

}  // namespace vexo::iscsi
