// vexocli: a small management client that speaks the hierarchy of the VEXO
// interface. Paths name nodes by their display names, actions are run in the
// OEMVD form of the help texts:
//
//   show /Stoneweaver0 -l 2
//   get /Stoneweaver0/SerialNumber
//   set /VEXODebugLevel=5
//   OEMVDBeacon /Stoneweaver0/PortDiscoveryAndConfiguration0 -OEMVDparams BeaconState="Enabled"
//   dump
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::cli {

// Exit codes of the program and results of one command.
enum Result : int { kOk = 0, kFailed = 1, kUsage = 2 };

using Args = std::vector<std::string>;

// ---- output ----
// Every error and note goes to standard error behind the current location
// ("script.txt:3: " while a script runs).
void set_location(std::string location);
void error(const std::string& text);
void note(const std::string& text);
// Reports a failed library call: the status code and message the library left,
// read right away (every VEXO_* call resets them). Returns kFailed.
Result library_error(const std::string& what, uint32_t result);
// After a successful call: a status the library left (a reboot notice) is shown.
void library_notice(const std::string& what);

// ---- nodes and paths ----
struct Node {
  uint32_t tag = 0;
  uint32_t parent = 0;  // tag of the group the node was found in
  uint32_t kind = 0;    // effective kind: NODE_GROUP, NODE_PROPERTY or NODE_ACTION
  std::string path;     // canonical form: "/" for ROOT, else "/Name/Name..."
};

// Children of a group (a link is followed) in the order clients see, for one
// child filter of VEXO_get_child_tags.
std::vector<uint32_t> children(uint32_t group, uint32_t filter);
// Display name of a node ("" when it has none).
std::string node_name(uint32_t tag);
// Canonical path of a node, walking up to ROOT.
std::string node_path(uint32_t tag);
// Resolves a path such as "/Stoneweaver0/SerialNumber" or "ROOT/Stoneweaver0"
// (names ignore case). kind 0 accepts any kind for the last component. On
// failure prints an error and returns nothing.
std::optional<Node> resolve(std::string_view path, uint32_t kind);

// ---- commands ----
// Runs one command given as words (the command name first).
Result run_command(const Args& args);
// Whether the words ask only for help text, which needs no library.
bool is_help_request(const Args& args);
// The commands, each given its words (args[0] is the command's name).
Result run_show(const Args& args);
Result run_get(const Args& args);
Result run_set(const Args& args);
Result run_action(const Args& args);
Result run_dump(const Args& args);
Result run_restore(const Args& args);
// Splits a script line into words at blanks; double quotes group blanks into a
// word and are kept (commands unquote where they expect one value); '#' starts
// a comment outside quotes.
Args split_words(std::string_view line);
// Removes one level of double quotes (and their backslash escapes) from a word.
std::string unquote(std::string_view word);
// Runs a script (one command a line) from a file, "-" for standard input.
Result run_script(const std::string& file);
// The short tour that runs without arguments, on the adapter fixture named.
Result run_tour(std::string_view adapter);
// Help on one command ("" for the list of commands).
Result print_help(std::string_view command);
// SIGINT, SIGTERM and SIGHUP are caught: scripts and the tour stop between
// commands, and the program cleans up before it ends.
void catch_signals();
bool interrupted();
int pending_signal();

}  // namespace vexo::cli
