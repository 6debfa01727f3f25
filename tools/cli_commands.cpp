// The command table, help texts, words of a command line and the error and
// status output shared by every command.
#include <strings.h>

#include <array>
#include <cstdio>
#include <utility>

#include "engine/vexo.h"
#include "tools/cli.h"

namespace vexo::cli {
namespace {

// Turns the words of a command line into a call through one table, which also supplies the help
// texts. A line is split with its quotes kept, the first word selects a table entry, the entry's
// check judges the wording, and only then does its run function start; help requests branch off
// before that. Errors and notes from every command pass through one output function, which depends
// on two pieces of process-wide state: the location prefix and the quiet flag.
std::string& location() {
  static std::string where = "vexocli: ";
  return where;
}

// Counts its own words because its table entry has no check function; too many are therefore
// noticed only when it runs.
Result run_help(const Args& args) {
  if (args.size() > 2) {
    error("help takes at most one command name");
    return kUsage;
  }
  return print_help(args.size() == 2 ? std::string_view(args[1]) : std::string_view());
}

struct Command {
  std::string_view name;
  Result (*run)(const Args&);
  Result (*check)(const Args&);  // how the command is written; nullptr: any words
  std::string_view synopsis;
  std::string_view help;
};

// Order matters: find_command takes the action entry by its index, 3. Keep the array size equal to
// the number of entries, since a larger size would add entries with a null run function.
constexpr std::array<Command, 8> kCommands = {{
    {"show", run_show, check_show, "show [PATH] [-l N|all]",
     "Shows the tree under PATH (default: ROOT). A group lists its properties with their values\n"
     "(\"(writable)\" marks the ones set can change), its actions in the OEMVD form with their\n"
     "parameters ([...] marks optional ones), then its groups; -l N expands N levels of groups\n"
     "(default 1), -l all every level. A property or action PATH shows its rule and help text.\n"
     "  show /Stoneweaver0 -l 2\n"
     "  show /Stoneweaver0/Diagnostics/OEMVDHostToDDRDMATest\n"},
    {"get", run_get, check_get, "get PATH",
     "Prints the value of the property PATH, read through the library (usually from the adapter).\n"
     "  get /Stoneweaver0/SerialNumber\n"},
    {"set", run_set, check_set, "set PATH=VALUE",
     "Writes VALUE into the property PATH. The library checks the value against the property's\n"
     "rule first (show PATH tells the rule); a refused value prints the status code and message.\n"
     "Quote a value with blanks.\n"
     "  set /VEXODebugLevel=5\n"
     "  set /Stoneweaver0/FFVName=\"My adapter\"      (with --adapter velkor)\n"},
    {"OEMVD", run_action, check_action, "OEMVD<Action> PATH [-OEMVDparams Name=\"value\",...]",
     "Runs the action <Action> on the group PATH. Parameters are matched to the action's by name\n"
     "(case ignored); ones not given are passed as absent, which the library accepts only for\n"
     "optional ones. A quoted value may hold commas, blanks and '='; write \\\" for a quote in it.\n"
     "From a shell, quote the whole list so that the shell keeps the quotes.\n"
     "The groups an action creates are printed. OEMVD<Action> PATH --help shows the parameters.\n"
     "  OEMVDHostToDDRDMATest /Stoneweaver0/Diagnostics -OEMVDparams "
     "Pattern=\"A5A5\",ByteCount=\"64\",LoopCount=\"1\"\n"},
    {"dump", run_dump, check_dump, "dump [FILE]",
     "Prints the dump of what was configured through the hierarchy (groups created by actions,\n"
     "links, and the writable properties) to standard output, or writes it into FILE.\n"
     "  dump saved.txt\n"},
    {"restore", run_restore, check_restore, "restore FILE",
     "Replays a dump written by dump: re-runs the creating actions, writes the saved values and\n"
     "re-creates the links. Each run of vexocli starts a fresh adapter, so run dump and restore\n"
     "in one script (--script), or restore a dump that an earlier run wrote into a file.\n"
     "A file with no GROUP, PROPERTY or SYMLINK line is refused; the lines that could not be\n"
     "restored are named by their numbers.\n"
     "  restore saved.txt\n"},
    {"ima", run_ima, check_ima, "ima",
     "Lists what the host's iSCSI management sees through the IMA plugin: each iSCSI function\n"
     "(PHBA) and its initiator (LHBA) with the initiator's name, targets with their open\n"
     "sessions and logical units, static discovery targets and SendTargets discovery\n"
     "addresses, read with the plugin's own calls.\n"
     "  ima\n"},
    {"help", run_help, nullptr, "help [COMMAND]", "Lists the commands, or tells about one.\n"},
}};

// The length test comes first because a string_view need not end in a null. The bare prefix counts
// as an action too.
bool is_action(std::string_view word) { return word.size() >= 5 && strncasecmp(word.data(), "OEMVD", 5) == 0; }

// Returns a pointer into the static table, or null for an unknown word. Any word with the action
// prefix maps to the one action entry, whatever follows the prefix.
const Command* find_command(std::string_view word) {
  if (is_action(word)) return &kCommands[3];
  for (const Command& c : kCommands) {
    // Equal lengths are required, so abbreviations such as "sho" are not accepted and an empty
    // word finds nothing.
    if (word.size() == c.name.size() && strncasecmp(word.data(), c.name.data(), word.size()) == 0) return &c;
  }
  return nullptr;
}

bool& quiet() {
  static bool is = false;
  return is;
}

void out_line(const char* label, const std::string& text) {
  if (quiet()) return;
  // Standard output may be buffered; flushing it first keeps an error behind the output that was
  // printed before it.
  std::fflush(stdout);
  std::fprintf(stderr, "%s%s%s\n", location().c_str(), label, text.c_str());
}

}  // namespace

void set_location(std::string where) { location() = std::move(where); }
// Saves the previous flag rather than assuming false, so an inner object going out of scope does
// not end the silence of an outer one.
QuietErrors::QuietErrors() : was_(std::exchange(quiet(), true)) {}
QuietErrors::~QuietErrors() { quiet() = was_; }
void error(const std::string& text) { out_line("error: ", text); }
void note(const std::string& text) { out_line("note: ", text); }

Result library_error(const std::string& what, uint32_t result, std::string_view silent_reason) {
  uint32_t code = 0;
  char message[VEXO_MESSAGE_LEN] = {};
  VEXO_get_last_status(&code, message);
  std::string text = what + ": ";
  // The silent reason is used only if both code and message are empty; a message with code 0 is
  // still shown, as "status 0: ...".
  if (code == 0 && !message[0]) {
    text += silent_reason.empty() ? "failed (result " + std::to_string(result) + ") and the library gave no reason"
                                  : std::string(silent_reason);
  } else {
    text += "status " + std::to_string(code) + (message[0] ? std::string(": ") + message : "");
  }
  error(text);
  return kFailed;
}

void library_notice(const std::string& what) {
  uint32_t code = 0;
  char message[VEXO_MESSAGE_LEN] = {};
  VEXO_get_last_status(&code, message);
  // Unlike library_error, this goes by the code alone: a message that comes with code 0 is not
  // shown.
  if (code != 0) note(what + ": status " + std::to_string(code) + ": " + message);
}

Result print_help(std::string_view command) {
  if (command.empty()) {
    std::printf("commands:\n");
    // The copy into a std::string gives %s the terminating null that a string_view does not
    // promise.
    for (const Command& c : kCommands) std::printf("  %s\n", std::string(c.synopsis).c_str());
    std::printf(
        "PATH: display names from ROOT down, case ignored, for example /Stoneweaver0/Diagnostics\n"
        "(a leading ROOT may be written); show lists the names.\n"
        "In a script, quit or exit ends it. COMMAND --help tells about one command.\n");
    return kOk;
  }
  const Command* c = find_command(command);
  if (!c) {
    error("no command \"" + std::string(command) + "\" (see help)");
    return kUsage;
  }
  std::printf("usage: %s\n%s", std::string(c->synopsis).c_str(), std::string(c->help).c_str());
  return kOk;
}

namespace {

// Position of --help in args (0 for none).
size_t help_position(const Args& args) {
  // Starts after the command name, which is what leaves 0 free to mean that no help word was
  // found.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") return i;
  }
  return 0;
}

// OEMVD<Action> PATH --help asks the library for the action's parameters;
// every other help is text of the table.
bool is_action_help(const Args& args) { return is_action(args[0]) && args[0].size() > 5 && help_position(args) == 2; }

}  // namespace

bool is_help_request(const Args& args) {
  if (args.empty()) return false;
  const Command* c = find_command(args[0]);
  // An unknown command is not a help request, so its error comes from check_command. Help on a
  // particular action is excluded because its parameters come from the library.
  return c && (c->run == run_help || (help_position(args) != 0 && !is_action_help(args)));
}

Result check_command(const Args& args) {
  if (args.empty()) return kOk;
  const Command* c = find_command(args[0]);
  if (!c) {
    error("no command \"" + args[0] + "\" (see help)");
    return kUsage;
  }
  // Help words skip the command's own check, so "set --help" is accepted although it has no
  // PATH=VALUE.
  if (is_action_help(args) || help_position(args) != 0 || !c->check) return kOk;
  return c->check(args);
}

Result run_command(const Args& args) {
  // Empty input ends here with kOk, and unknown commands with kUsage, so the lookup below cannot
  // give null.
  if (const Result r = check_command(args); r != kOk || args.empty()) return r;
  const Command* c = find_command(args[0]);
  if (is_action_help(args)) {
    // Dropping five characters leaves the bare action name: "OEMVDHostToDDRDMATest" becomes
    // "HostToDDRDMATest". The path is unquoted here because split_words keeps quotes.
    auto action = resolve_action(unquote(args[1]), std::string_view(args[0]).substr(5));
    return action ? show_node(*action) : kFailed;
  }
  // Also reached by an action whose help word is not directly behind the path:
  // "OEMVDHostToDDRDMATest --help" prints the general action text.
  if (help_position(args) != 0) return print_help(args[0]);
  return c->run(args);
}

// For example, set /A="x y" # z gives two words: set and /A="x y".
std::optional<Args> split_words(std::string_view line) {
  Args words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (in_word) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // built.
      word.clear();
      in_word = false;
      continue;
    }
    // Only at the start of a word; in a#b the sign is an ordinary character.
    if (!quoted && !in_word && c == '#') break;
    in_word = true;
    word += c;
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted && c == '\\' && i + 1 < line.size()) {
      // Takes the escaped character along with its backslash, so an escaped quote does not end the
      // quoted part. Outside quotes a backslash has no special meaning.
      word += line[++i];
    }
  }
  if (quoted) {
    error("a quote is left open: " + word);
    return std::nullopt;
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

// Quotes are dropped wherever they stand in the word: Name="a\"b" becomes Name=a"b. A quote left
// open is not reported here; split_words rejects those in script lines.
std::string unquote(std::string_view word) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted && c == '\\' && i + 1 < word.size()) {
      out += word[++i];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace vexo::cli
