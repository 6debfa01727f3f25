// The saved iSCSI files: appends, rewrites and removals of their lines, the
// text lookups over them and the pruning of targets without a line. Every
// read-modify-write holds the one lock of the saved files across its read and
// its rewrite (host/safe_file.h).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/iscsi/saved_lines.h"
#include "engine/hm.h"

namespace vexo::iscsi {

inline constexpr u32 kNoQualifier = 0xFFFFF;

// The file's lines (whole, at most the longest legal line each); false when
// it cannot be read or holds a longer line. A missing file has no lines.
bool read_saved_lines(SavedKind kind, std::vector<std::string>& lines);
// Appends line (built by join_fields) unless a line matches the key text
// (letter case significant); both under one lock. 0 written or present, 1 not
// written.
u32 append_unless_present(SavedKind kind, const std::string& key_text, const std::string& line);
// True when a line matches the key text.
bool has_key_text(SavedKind kind, const std::string& key_text, bool ignore_case);

// What a rewrite does with one line.
enum class LineFate { Keep, Drop, Replace, Abandon };
using LineRule = std::function<LineFate(const std::string& line, std::string& replacement)>;
// Rewrites the file line by line under the lock. 1 when the file is missing,
// holds an empty line or a line too long, a rule abandons, or the rewrite
// fails; the file then stays as it was. 0 when the new content is in place.
u32 rewrite_saved_file(SavedKind kind, const LineRule& rule);

// VEXO_set_initiator_loginoptions, telling whether the file holds a line of
// the LogicalHBA (changed or not).
u32 set_initiator_option(hm_node* lhba, const char* property, const char* value, bool& line_found);

// Login option values of a login-option group and its Authentication group,
// each read through its handler, in the order of kLoginOptionNames.
bool read_login_options(hm_node* options, std::vector<std::string>& values);
// Login option values (in the order of kLoginOptionNames) stored as cached
// values of a login-option group and its Authentication group.
u32 store_login_options(hm_node* options, const std::vector<std::string>& values);
// The same from texts held elsewhere (each shown up to a NUL, as a C text).
using LoginOptionTexts = std::array<std::string_view, 12>;
u32 store_login_options(hm_node* options, const LoginOptionTexts& values);

// The session line of a target's persistent login rebuilt with the target's
// login values now, in place of the line that stood (appended when none
// did); 0 when the file holds it.
u32 rewrite_tgt_entry(hm_node* lhba, hm_node* target, const char* address, const char* port, u16 qualifier,
                      const char* flag);

// Key text of the entry key and the further texts (a null text ends the list)
// and, unless kNoQualifier, the qualifier in decimal.
std::string key_text(const std::string& entry, std::initializer_list<const char*> texts, u32 qualifier);

}  // namespace vexo::iscsi

extern "C" {

u32 VEXO_add_target_into_file(hm_node* lhba, hm_node* target, const char* name, const char* address, const char* port,
                              const char* ignored, const char* flag);
u32 VEXO_update_tgt_entry(hm_node* lhba, hm_node* target, const char* address, const char* port, u16 qualifier,
                          const char* flag);
u32 VEXO_check_for_duplicate_tgt(hm_node* controller, hm_node* function, hm_node* lhba, const char* a, const char* b,
                                 const char* c, u32 kind, u32 qualifier);
u32 VEXO_remove_entry_from_file(hm_node* lhba, const char* a, const char* b, const char* c, u32 qualifier, u32 kind);
u32 VEXO_set_stploginoptions(hm_node* portal, hm_node* options, hm_node* authentication, const char* property,
                             const char* value);
u32 VEXO_set_initiator_loginoptions(hm_node* lhba, hm_node* options, hm_node* authentication, const char* property,
                                    const char* value);
u32 VEXO_set_target_loginoptions(hm_node* target, hm_node* options, hm_node* authentication, const char* property,
                                 const char* value);
u32 VEXO_sync_stp_with_file(hm_node* controller, hm_node* function, hm_node* portal, hm_node* lhba,
                            const char* address, const char* port);
u32 VEXO_sync_targets_with_file(hm_node* lhba);

}  // extern "C"
