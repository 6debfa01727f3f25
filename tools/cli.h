// vexocli: a small management client that speaks the hierarchy of the VEXO
// interface. Paths name nodes by their display names, actions are run in the
// OEMVD form of the help texts:
//
//   show /Stoneweaver0 -l 2
//   get /Stoneweaver0/SerialNumber
//   set /VEXODebugLevel=5
//   OEMVDHostToDDRDMATest /Stoneweaver0/Diagnostics -OEMVDparams Pattern="A5A5A5A5",ByteCount="1024",LoopCount="4"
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
// While one lives, errors and notes are not printed (the tour looks for the
// nodes a fixture has without telling the ones it lacks).
class QuietErrors {
 public:
  QuietErrors();
  ~QuietErrors();
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  bool was_;
};
// Reports a failed library call: the status code and message the library left,
// read right away (every VEXO_* call resets them). A call can also fail
// without leaving a status; then silent_reason (when given) tells the user
// why. Returns kFailed.
Result library_error(const std::string& what, uint32_t result, std::string_view silent_reason = {});
// After a successful call: a status the library left (a reboot notice) is shown.
void library_notice(const std::string& what);
// A value with its control characters escaped ("\x1b"), so that what the
// adapter or a peer put in it cannot drive the terminal.
std::string printable(std::string_view text);

// What the simulated adapter `name` is, in a few words, and what it lacks
// ("" for a name without a summary).
std::string_view fixture_summary(std::string_view name);
// Whether the status a start-up left on the simulated adapter `name` only says
// what that adapter lacks (its summary says it): such a status is no alarm.
bool expected_startup_status(std::string_view name, uint32_t code);

// Creates the folders of a host root that the library and the simulated
// adapter expect (tmp, scratch, etc/vmware, the drivers' device folder).
void make_host_folders(const std::string& dir);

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
// "group", "property", "action" ("node" for kind 0).
const char* kind_word(uint32_t kind);
// Resolves a path such as "/Stoneweaver0/SerialNumber" or "ROOT/Stoneweaver0"
// (names ignore case). kind 0 accepts any kind for the last component, and an
// action may then be named in its OEMVD form. On failure prints an error and
// returns nothing.
std::optional<Node> resolve(std::string_view path, uint32_t kind);
// The action `name` (without its OEMVD prefix) of the group at group_path.
std::optional<Node> resolve_action(std::string_view group_path, std::string_view name);
// What the interface does not tell, read from the node itself: whether a
// property or action has a handler in this build (one without answers "not
// implemented" or stores nothing), and a list property's valid values.
bool has_handler(uint32_t tag);
// Whether a property holds a secret (the CHAP secrets), as the library marks
// it for its dump and log: listings show such a value only when it is asked
// for by name.
bool is_secret(uint32_t property);
// The names of the parameters of an action that carry a secret.
std::vector<std::string> secret_params(uint32_t action);
std::string valid_values(uint32_t property);
// The rule of a property's values, or of one parameter of an action, in words:
// "one of 0|1|2 (case ignored)", "a number from 0 to 255", "text of 4..32
// characters" ("" for a parameter the action does not have).
std::string property_rule(const Node& property);
std::string param_rule(uint32_t action, std::string_view param);

// ---- commands ----
// Runs one command given as words (the command name first).
Result run_command(const Args& args);
// Checks how a command is written, without the library: an unknown command or
// wrong words print an error and give kUsage, else kOk. run_command checks
// first too; a command line is checked before the library starts.
Result check_command(const Args& args);
// Whether the words ask only for help text, which needs no library.
bool is_help_request(const Args& args);
// The commands, each given its words (args[0] is the command's name), checked
// by its check_ function (where it has one) before it runs.
Result check_show(const Args& args);
Result check_get(const Args& args);
Result check_set(const Args& args);
Result check_action(const Args& args);
Result check_dump(const Args& args);
Result check_restore(const Args& args);
Result check_ima(const Args& args);
Result run_show(const Args& args);
Result run_get(const Args& args);
Result run_set(const Args& args);
Result run_action(const Args& args);
Result run_dump(const Args& args);
Result run_restore(const Args& args);
// What the host's iSCSI management sees through the IMA plugin.
Result run_ima(const Args& args);
// A property or action alone, with its rule and help text.
Result show_node(const Node& node);
// Splits a script line into words at blanks; double quotes group blanks into a
// word and are kept (commands unquote where they expect one value); '#' starts
// a comment outside quotes. A quote left open prints an error and gives
// nothing.
std::optional<Args> split_words(std::string_view line);
// Removes one level of double quotes (and their backslash escapes) from a word.
std::string unquote(std::string_view word);
// Runs a script (one command a line) from a file, "-" for standard input.
Result run_script(const std::string& file);
// The short tour that runs without arguments, on the adapter fixture named;
// program is the path the program was started by (argv[0]).
Result run_tour(std::string_view adapter, std::string_view program);
// Help on one command ("" for the list of commands).
Result print_help(std::string_view command);
// SIGINT, SIGTERM, SIGHUP and SIGPIPE (a reader that went away) are caught:
// scripts and the tour stop between commands, a listing stops early, and the
// program removes its host root before it ends by the same signal.
void catch_signals();
bool interrupted();
int pending_signal();

}  // namespace vexo::cli
