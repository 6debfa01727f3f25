// The command-line client, run as a program against the simulated adapter.
// Its private host root goes below a folder of the build tree (TMPDIR), which
// must be empty again when the program has ended.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "support/run_program.h"

namespace fs = std::filesystem;
using vexo::test::Outcome;

namespace {

class Client : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "clienttmp.XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    tmpdir_ = fs::absolute(tmpl).string();
  }
  void TearDown() override {
    EXPECT_TRUE(fs::is_empty(tmpdir_)) << "the client left its host root behind";
    fs::remove_all(tmpdir_);
  }

  static std::string program() { return vexo::test::build_dir() + "/tools/vexocli"; }

  Outcome run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), program());
    return vexo::test::run_program(args, input, {"TMPDIR=" + tmpdir_});
  }

  // Every simulated adapter the client offers: the lines "    NAME  what it
  // is" below the --adapter option of --help.
  std::vector<std::string> adapters() {
    const Outcome help = run({"--help"});
    std::istringstream lines(help.out.substr(help.out.find("--adapter NAME")));
    std::vector<std::string> names;
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && line.rfind("    ", 0) == 0) names.push_back(line.substr(4, line.find(' ', 4) - 4));
    return names;
  }

  std::string tmpdir_;
};

TEST_F(Client, ShowPrintsTheTreeWithValuesAndActions) {
  Outcome o = run({"show", "/", "-l", "2"});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.out.rfind("/\n", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("\n  VEXOServiceVersion = 1.0.99.0\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\n  VEXODebugLevel = "), std::string::npos);
  EXPECT_NE(o.out.find("\n  Stoneweaver0/\n"), std::string::npos);
  EXPECT_NE(o.out.find("\n    ControllerStatus = "), std::string::npos);
  EXPECT_NE(o.out.find("\n    OEMVDRetrieveMarrowlinkCoreDump CoreDumpFileName=<text, 3..255 chars> "
                       "[CoreDumpString=<live|Dead|Test|Test live|Test Dead>]\n"),
            std::string::npos);
  EXPECT_NE(o.out.find("\n    NICPhysicalHBA1/\n"), std::string::npos);
  // Two levels: the controller's groups are named, not expanded.
  EXPECT_EQ(o.out.find("\n      "), std::string::npos);
}

TEST_F(Client, GetFindsNodesByDisplayNameIgnoringCase) {
  for (const auto& [path, value] : std::vector<std::pair<std::string, std::string>>{
           {"/VEXOHierarchyVersion", "10.6\n"},
           {"ROOT/vexoserviceversion", "1.0.99.0\n"},
           {"/stoneweaver0/ISCSIPHYSICALHBA1/PortNumber", "1\n"},
       }) {
    Outcome o = run({"get", path});
    EXPECT_EQ(o.exit_code, 0) << path << ": " << o.err;
    EXPECT_EQ(o.out, value) << path;
  }
}

// A property or an action alone: its rule as the library checks it (a list
// property by its values, not by bounds that mean nothing for it) and whether
// this build can run it. An action is found by its OEMVD name too.
TEST_F(Client, ShowTellsTheRuleOfOneNode) {
  for (const auto& [path, part] : std::vector<std::pair<std::string, std::string>>{
           {"/VEXODebugLevel", "/VEXODebugLevel = 0\n  writable, one of 0|1|2|3|4|5|6 (case ignored)\n"},
           {"/Stoneweaver0/FFVName", "\n  writable, text of 4..32 characters\n"},
           {"/Stoneweaver0/SerialNumber", "\n  read-only, text of 1..32 characters\n"},
           {"/Stoneweaver0/Diagnostics/OEMVDHostToDDRDMATest",
            "/Stoneweaver0/Diagnostics/HostToDDRDMATest\n  OEMVDHostToDDRDMATest Pattern=<text, 3..16 chars> "
            "ByteCount=<64..4096> LoopCount=<1..4096>\n  This command copies"},
       }) {
    Outcome o = run({"show", path});
    EXPECT_EQ(o.exit_code, 0) << path << ": " << o.err;
    EXPECT_NE(o.out.find(part), std::string::npos) << path << ": " << o.out;
  }
}

// A writable property that this build has no handler for: show says so, and
// a set stores nothing (the library answers 3 and no status). The candidates
// lose their place as their backends land; with none left there is nothing
// to show.
TEST_F(Client, APropertyWithoutHandlerTellsSoAndWritesNothing) {
  const char* const kCandidates[] = {"/Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/iSCSIQoS/MaxBytesPerSecond"};
  const std::string note = "\n  (this build of the library has no handler for it: set writes nothing)\n";
  std::string path;
  for (const char* candidate : kCandidates) {
    const Outcome o = run({"show", candidate});
    ASSERT_EQ(o.exit_code, 0) << candidate << ": " << o.err;
    if (o.out.find(note) != std::string::npos) {
      path = candidate;
      break;
    }
  }
  if (path.empty()) GTEST_SKIP() << "every candidate has its handler now";
  const Outcome o = run({"set", path + "=1"});
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_NE(o.err.find("set " + path +
                       ": this build of the library has no handler for this property, so nothing was written\n"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(o.out, "");
}

// Failures print the library's status code and message on standard error and
// end with a non-zero exit code: 1 for a failed command, 2 for one written
// wrongly.
TEST_F(Client, ErrorsPrintTheStatusAndExitNonZero) {
  const std::string dma = "/Stoneweaver0/Diagnostics";
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  const std::string folder = fs::absolute(".").string();
  const std::string dma_params = ",ByteCount=64,LoopCount=1";
  for (const Case& c : std::vector<Case>{
           {{"set", "/VEXODebugLevel=7"}, 1, "set /VEXODebugLevel: status 6: Invalid value.\n"},
           {{"set", "/Stoneweaver0/FFVName=abc"}, 1, "status 8: Number of characters should be from 4 to 32.\n"},
           {{"set", "/VEXOServiceVersion=2.0.0.0"}, 1, "status 10: Read only property\n"},
           {{"get", "/Stoneweaver0/NoSuchProperty"}, 1, "no property \"NoSuchProperty\" in /Stoneweaver0 (show "},
           {{"get", "/Stoneweaver0"}, 1, "error: /Stoneweaver0 is a group, not a property\n"},
           {{"get", "/Stoneweaver0/SerialNumber/Size"}, 1, "/Stoneweaver0/SerialNumber is a property, not a group\n"},
           // Commas, '=' and quotes inside a quoted value stay in it: the value
           // is passed whole (its length is checked), no parameter is split off.
           {{"OEMVDHostToDDRDMATest", dma, "-OEMVDparams", "Pattern=\"A,=\\\"B\"" + dma_params},
            1,
            "status 78: Invalid pattern value. Please provide a valid hexadecimal value.\n"},
           {{"OEMVDHostToDDRDMATest", dma, "-OEMVDparams", "Pattern=\",\"" + dma_params},
            1,
            "status 8: Pattern: Number of characters should be from 3 to 16.\n"},
           // Blanks after the commas, as the help texts write the lists.
           {{"OEMVDHostToDDRDMATest", dma, "-OEMVDparams", "Pattern=\"A5G5\",", "ByteCount=\"64\",", "LoopCount=\"1\""},
            1,
            "OEMVDHostToDDRDMATest /Stoneweaver0/Diagnostics: status 78: Invalid pattern value."},
           {{"OEMVDHostToDDRDMATest", dma, "-OEMVDparams", "Pattern=A5\"A,B\"" + dma_params}, 2, "holds a quote"},
           {{"OEMVDNoSuch", dma, "--help"}, 1, "/Stoneweaver0/Diagnostics has no action OEMVDNoSuch (show "},
           // A folder opens like a file and reads as nothing: not a success.
           {{"restore", folder}, 1, "restore: " + folder + " is not a file\n"},
           {{"--script", folder}, 1, "cannot read the script " + folder + ": Is a directory\n"},
           // Parameters go to their descriptors by name, whatever order they are given in.
           {{"OEMVDRetrieveMarrowlinkCoreDump", "/Stoneweaver0", "-OEMVDparams", "CoreDumpString=live"},
            1,
            "status 9: CoreDumpFileName: Parameter missing.\n"},
           // UARTMode (optional, first) is absent: were it passed empty, its list would refuse it.
           {{"OEMVDDisableLoggingOnAllModules", "/Stoneweaver0/ExtFATData", "-OEMVDparams", "RAMMode=\"x\""},
            1,
            "status 6: RAMMode: Invalid value.\n"},
           {{"OEMVDHostToDDRDMATest", dma, "-OEMVDparams", "Colour=red"}, 2, "no parameter \"Colour\""},
           {{"OEMVDHostToDDRDMATest", dma, "-OEMVDparams", "Pattern"}, 2, "has no value"},
           {{"frobnicate"}, 2, "no command \"frobnicate\""},
           {{"--adapter", "nosuch", "show"}, 2, "no simulated adapter \"nosuch\""},
           {{"--adapter"}, 2, "--adapter needs the name of a simulated adapter"},
       }) {
    Outcome o = run(c.args);
    EXPECT_EQ(o.exit_code, c.exit_code) << c.args[0] << " " << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << c.args[0] << ": " << o.err;
    EXPECT_EQ(o.out, "") << c.args[0];
  }
}

TEST_F(Client, HelpOnEveryCommand) {
  for (const std::string command : {"show", "get", "set", "OEMVDBeacon", "dump", "restore", "ima", "help"}) {
    Outcome o = run({command, "--help"});
    EXPECT_EQ(o.exit_code, 0) << command << ": " << o.err;
    EXPECT_EQ(o.out.rfind("usage: ", 0), 0u) << command << ": " << o.out;
  }
  Outcome o = run({"--help"});
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_NE(o.out.find("--adapter NAME"), std::string::npos);
  EXPECT_NE(o.out.find(" sw3 "), std::string::npos) << o.out;
}

// The simulated adapters look like adapters: a controller without iSCSI
// functions offers no iSCSI personality, a driver version fits its property,
// and no two functions share a MAC address.
TEST_F(Client, AdaptersShowValuesAnAdapterWould) {
  struct Case {
    std::string adapter, path, value;
  };
  for (const Case& c : std::vector<Case>{
           {"sw2-nic", "/Stoneweaver0/Personality/AvailablePersonalities", "NIC\n"},
           {"sw2-nic", "/Stoneweaver0/Personality/ConfiguredPersonality", "NIC\n"},
           {"tarquel", "/Stoneweaver0/Personality/ConfiguredPersonality", "NIC\n"},
           {"sw3", "/Stoneweaver0/Personality/AvailablePersonalities", "NIC/iSCSI\n"},
           {"sw3", "/Stoneweaver0/NICPhysicalHBA0/Driver/DriverVersion", "12.0.4\n"},
       }) {
    Outcome o = run({"--adapter", c.adapter, "get", c.path});
    EXPECT_EQ(o.exit_code, 0) << c.adapter << " " << c.path << ": " << o.err;
    EXPECT_EQ(o.out, c.value) << c.adapter << " " << c.path;
  }
  Outcome o = run({"--adapter", "largest", "show", "/", "-l", "all"});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  std::istringstream lines(o.out);
  std::set<std::string> macs;
  int functions = 0;
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("  PermanentMACAddress = ");
    if (at == std::string::npos || line.find_first_not_of(' ') != at + 2) continue;
    ++functions;
    EXPECT_TRUE(macs.insert(line.substr(at + 24, 17)).second) << "shared: " << line;
  }
  EXPECT_EQ(functions, 128 + 64);
}

// The global options may follow the command, as people type them; the
// command keeps its own words.
TEST_F(Client, GlobalOptionsMayFollowTheCommand) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
  };
  for (const Case& c : std::vector<Case>{
           {{"show", "/", "--adapter", "largest", "-l", "1"}, 0, "\n  Stoneweaver15/\n"},
           {{"--adapter", "sw3", "get", "/Stoneweaver0/ModelNumber", "--adapter", "velkor"}, 0, "VLK-2P\n"},
           {{"show", "/", "--adapter"}, 2, ""},
           {{"show", "/", "--script", "-"}, 2, ""},
       }) {
    Outcome o = run(c.args);
    EXPECT_EQ(o.exit_code, c.exit_code) << c.args.back() << ": " << o.err;
    EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
  }
}

// --help says what each simulated adapter is.
TEST_F(Client, HelpDescribesEveryAdapter) {
  Outcome o = run({"--help"});
  ASSERT_EQ(o.exit_code, 0);
  const size_t from = o.out.find("--adapter NAME");
  const size_t to = o.out.find("--script FILE", from);
  ASSERT_NE(to, std::string::npos) << o.out;
  std::istringstream list(o.out.substr(from, to - from));
  std::string line;
  std::getline(list, line);
  int adapters = 0;
  while (std::getline(list, line)) {
    std::istringstream words(line);
    std::string name, first_word;
    if (!(words >> name)) continue;  // the blanks before --script
    words >> first_word;
    EXPECT_FALSE(first_word.empty()) << "no summary for the adapter " << name;
    ++adapters;
  }
  EXPECT_GE(adapters, 14);
}

// One process runs the whole script: what one line sets, the next sees; a
// failed line is reported with its number and the script goes on. A value
// with commas, '=' and quotes survives set, dump and restore.
TEST_F(Client, ScriptKeepsStateAndDumpRestoresIt) {
  const std::string dump = fs::absolute("client-dump.txt").string();
  Outcome o = run({"--adapter", "velkor", "--script", "-"},
                  "set /VEXODebugLevel=6   # a comment\n"
                  "set /Stoneweaver0/FFVName=\"a, b = \\\"c\\\"\"\n"
                  "dump " +
                      dump +
                      "\n"
                      "set /VEXODebugLevel=\"2\"\n"
                      "set /Stoneweaver0/FFVName=plain\n"
                      "get /VEXODebugLevel\n"
                      "get /NoSuch\n"
                      "set /VEXODebugLevel=\"4\n"
                      "restore " +
                      dump +
                      "\n"
                      "get /VEXODebugLevel\n"
                      "get /Stoneweaver0/FFVName\n");
  EXPECT_EQ(o.exit_code, 2) << o.err;
  EXPECT_EQ(o.out, "2\n6\na, b = \"c\"\n");
  EXPECT_NE(o.err.find("stdin:7: error: no property \"NoSuch\" in / (show / lists"), std::string::npos) << o.err;
  // A quote left open is an error, not a value that ends at the line's end.
  EXPECT_NE(o.err.find("stdin:8: error: a quote is left open: /VEXODebugLevel=\"4\n"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("stdin:9:"), std::string::npos) << o.err;
  EXPECT_NE(vexo::test::slurp(dump).find("PROPERTY|ROOT/VEXODebugLevel|6\n"), std::string::npos);
  fs::remove(dump);
}

// A dump killed half-way (here by the file-size limit, 20 KiB into a dump of
// some 80 KiB) leaves the previous dump whole, never an empty or cut file; a
// dump that completes replaces it and leaves no copy beside it.
TEST_F(Client, ADumpKilledHalfWayLeavesThePreviousDumpWhole) {
  const std::string dump = fs::absolute("client-killed-dump.txt").string();
  const std::string previous = "PROPERTY|ROOT/VEXODebugLevel|0\n";
  std::ofstream(dump, std::ios::trunc) << previous;
  const std::string script = "ulimit -f 40; exec '" + program() + "' --adapter largest dump '" + dump + "'";
  const Outcome killed = vexo::test::run_program({"/bin/sh", "-c", script}, "", {"TMPDIR=" + tmpdir_});
  EXPECT_EQ(killed.exit_code, 128 + SIGXFSZ);
  EXPECT_EQ(vexo::test::slurp(dump), previous);
  // The killed client leaves its host root and its copy; neither is what this
  // test is about.
  for (const auto& entry : fs::directory_iterator(tmpdir_)) fs::remove_all(entry.path());
  const auto copies = [&] {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(fs::path(dump).parent_path()))
      if (entry.path().filename().string().rfind("client-killed-dump.txt.", 0) == 0) found.push_back(entry.path());
    return found;
  };
  for (const fs::path& copy : copies()) fs::remove(copy);

  ASSERT_EQ(run({"--adapter", "largest", "dump", dump}).exit_code, 0);
  const std::string whole = vexo::test::slurp(dump);
  EXPECT_GT(whole.size(), 40u * 512u);
  EXPECT_NE(whole.find(previous), std::string::npos);
  EXPECT_EQ(whole.back(), '\n');
  EXPECT_TRUE(copies().empty());
  fs::remove(dump);
}

// A dump that ends inside a line was cut short: the restore fails and says so.
TEST_F(Client, RestoreOfADumpEndingInsideALineFails) {
  const std::string dump = fs::absolute("client-open-line.txt").string();
  std::ofstream(dump) << "PROPERTY|ROOT/VEXODebugLevel|4";
  Outcome o = run({"--script", "-"}, "restore " + dump + "\nget /VEXODebugLevel\n");
  EXPECT_NE(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.out, "0\n");
  EXPECT_NE(o.err.find("The dump ends inside a line"), std::string::npos) << o.err;
  fs::remove(dump);
}

// The host root goes also when the program ends by a signal: a reader that
// went away (SIGPIPE) or a stop while a script waits for its next line.
TEST_F(Client, SignalsStillRemoveTheHostRoot) {
  Outcome piped = vexo::test::run_program(
      {"/bin/sh", "-c", "'" + program() + "' --adapter largest show / -l all | head -n 1"}, "", {"TMPDIR=" + tmpdir_});
  EXPECT_EQ(piped.out, "/\n");
  EXPECT_TRUE(fs::is_empty(tmpdir_)) << "left behind after SIGPIPE";

  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(input[0], 0);
    close(input[1]);
    setenv("TMPDIR", tmpdir_.c_str(), 1);
    execl(program().c_str(), "vexocli", "--script", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  // The script waits for its first line once the library has started in its root.
  const std::string started = "get /VEXODebugLevel\n";
  ASSERT_EQ(write(input[1], started.data(), started.size()), static_cast<ssize_t>(started.size()));
  for (int i = 0; i < 500 && fs::is_empty(tmpdir_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::is_empty(tmpdir_));
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(input[1]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(fs::is_empty(tmpdir_)) << "left behind after SIGTERM";
}

TEST_F(Client, ImaListsWhatTheHostSees) {
  Outcome o = run({"ima"});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.out.rfind("PHBA Stoneweaver0/iSCSIPhysicalHBA0\n", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("\nPHBA Stoneweaver0/iSCSIPhysicalHBA1\n"), std::string::npos) << o.out;
  o = run({"--adapter", "velkor", "ima"});
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.out, "no iSCSI function: the host sees no HBA\n");
  EXPECT_EQ(run({"ima", "extra"}).exit_code, 2);
}

TEST_F(Client, DumpWithoutAdapterHoldsOnlyTheDebugLevel) {
  Outcome o = run({"--adapter", "none", "dump"});
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.out.rfind("PROPERTY|ROOT/VEXODebugLevel|", 0), 0u) << o.out;
  EXPECT_EQ(o.out.find('\n'), o.out.size() - 1) << o.out;
  EXPECT_NE(o.err.find("note: starting the library: status 313"), std::string::npos) << o.err;
}

TEST_F(Client, TourShowsSetsRunsAndDumps) {
  Outcome o = run({});
  EXPECT_EQ(o.exit_code, 0) << o.err;
  for (const char* part : {
           "$ vexocli show / -l 2\n/\n",
           "\n  Stoneweaver0/\n",
           "$ vexocli get /VEXOServiceVersion\n1.0.99.0\n",
           "$ vexocli set /VEXODebugLevel=5\n$ vexocli get /VEXODebugLevel\n5\n",
           "$ vexocli OEMVDHostToDDRDMATest /Stoneweaver0/Diagnostics -OEMVDparams",
           "$ vexocli dump\n",
           "PROPERTY|ROOT/VEXODebugLevel|5\n",
       }) {
    EXPECT_NE(o.out.find(part), std::string::npos) << part;
  }
  EXPECT_NE(o.err.find("set /VEXODebugLevel: status 6: Invalid value."), std::string::npos) << o.err;
  // The DMA test and the loopback test run on the simulated adapter.
  EXPECT_EQ(o.err.find("OEMVDHostToDDRDMATest /Stoneweaver0/Diagnostics:"), std::string::npos) << o.err;
  EXPECT_NE(o.out.find("/Diagnostics\n  TotalTestCycles = "), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("  TotalCompleteCount = 4\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("$ vexocli get /Stoneweaver0/Diagnostics/TotalCompleteCount\n10\n$ vexocli OEMVDExitLoopBackMode"),
            std::string::npos)
      << o.out;

  // On another adapter the steps carry it, so that each can be run alone.
  o = run({"--adapter", "none"});
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_NE(o.out.find("$ vexocli --adapter none show /\n"), std::string::npos) << o.out;
}

}  // namespace

// What a dump writes, a fresh start on the same adapter takes back whole: on
// every simulated adapter the client offers (their names from --help).
TEST_F(Client, EveryAdaptersDumpRestoresIntoAFreshStart) {
  const std::vector<std::string> adapters = this->adapters();
  const std::string dump = fs::absolute("client-every-dump.txt").string();
  for (const std::string& name : adapters) {
    SCOPED_TRACE(name);
    const Outcome o = run({"--adapter", name, "--script", "-"}, "dump " + dump + "\nrestore " + dump + "\n");
    EXPECT_EQ(o.exit_code, 0) << o.err;
  }
  EXPECT_GT(adapters.size(), 10u);
  fs::remove(dump);
}
namespace {

// A listing marks a secret and leaves its value out, the dump never holds
// it, and get naming the property reads it.
TEST_F(Client, SecretsAreShownOnlyWhenAskedForByName) {
  const std::string lhba = "/Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
  const std::string authentication = lhba + "/Target0/TargetLoginOptions/Authentication";
  Outcome o = run({"--script", "-"},
                  "OEMVDAddTarget " + lhba +
                      " -OEMVDparams TargetName=\"iqn.2026-01.net.sim:disk0\",IPAddress=\"192.168.10.20\"\n"
                      "OEMVDConfigureCHAP " + authentication +
                      " -OEMVDparams AuthenticationMethod=\"One-Way CHAP\",TargetCHAPName=\"disk0\","
                      "TargetSecret=\"ClientSecret12\"\n"
                      "show " + authentication + "\n"
                      "show " + lhba + " -l all\n"
                      "dump\n"
                      "get " + authentication + "/TargetSecret\n");
  ASSERT_EQ(o.exit_code, 0) << o.err;
  EXPECT_NE(o.out.find("\n  TargetSecret = (secret, set: get it by name)"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\n  InitiatorSecret = (secret, not set)"), std::string::npos) << o.out;
  const size_t secret = o.out.find("ClientSecret12");
  EXPECT_EQ(secret, o.out.size() - std::string("ClientSecret12\n").size()) << o.out;
  EXPECT_EQ(o.err.find("ClientSecret12"), std::string::npos) << o.err;
}

// The tour meets the subsystems in the order a person would, each on an
// adapter that has it, and ends with a dump restored on another host.
TEST_F(Client, TourRunsEveryAreaInOrderAndEndsWithARestore) {
  Outcome o = run({});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  size_t at = 0;
  for (const char* part : {
           "$ vexocli show / -l 2\n",
           "$ vexocli show /Stoneweaver0/NICPhysicalHBA0\n",
           "/DCBX/PriorityGroups/AdministratorPGSetting -l 2\n",
           "OEMVDBeacon /Stoneweaver0/PortDiscoveryAndConfiguration0",
           "$ vexocli OEMVDHostToDDRDMATest ",
           "$ vexocli --adapter tarquel OEMVDSetProfileId ",
           "$ vexocli --adapter tarquel-npar OEMVDConfigureQoS ",
           "$ vexocli --adapter nic-vfs set /Stoneweaver0/NICPhysicalHBA0/NICLogicalHBA1/VLANID=200\n",
           "$ vexocli OEMVDAddTarget ",
           "$ vexocli OEMVDLogin ",
           "$ vexocli OEMVDDiscoverTargets ",
           "$ vexocli OEMVDConfigureCHAP ",
           "$ vexocli OEMVDUpgradeFlashROM ",
           "$ vexocli show /Stoneweaver0/EventLog -l 2\n",
           "$ vexocli OEMVDRetrieveMarrowlinkCoreDump ",
           "$ vexocli ima\n",
           "$ vexocli dump /",
           "$ vexocli restore /",
           "GROUP|ROOT/Stoneweaver0/iSCSIPhysicalHBA0/Network/TCPIPConfiguration/ARPTable/ARPTableEntry0|",
       }) {
    const size_t found = o.out.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << " (in order)\n" << o.out;
    at = found;
  }
  // The CHAP secret is never shown, not even in the command that sets it.
  EXPECT_NE(o.out.find(",TargetSecret=\"********\"\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("TourSecret12"), std::string::npos);
  EXPECT_EQ(o.err.find("TourSecret12"), std::string::npos);
  // The tour looks for what an adapter has without printing what it lacks.
  EXPECT_EQ(o.err.find("error: no group"), std::string::npos) << o.err;
}

// Every vexocli line of the README's shell blocks runs as written, in a shell
// whose PATH finds the client of this build, and succeeds.
TEST_F(Client, EveryClientLineOfTheReadmeRuns) {
  std::istringstream readme(vexo::test::slurp(vexo::test::source_dir() + "/README.md"));
  std::vector<std::string> lines;
  bool in_shell = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("```", 0) == 0) {
      in_shell = line == "```sh";
    } else if (in_shell && (line.rfind("vexocli", 0) == 0 || line.find("| vexocli") != std::string::npos)) {
      lines.push_back(line);
    }
  }
  ASSERT_GE(lines.size(), 8u) << "the README's client lines were not found";
  char folder[] = "client-readme.XXXXXX";  // the README's lines write their files here
  ASSERT_TRUE(mkdtemp(folder));
  const std::string work = fs::absolute(folder).string();
  const std::string path = "PATH='" + vexo::test::build_dir() + "/tools':\"$PATH\"";
  for (const std::string& line : lines) {
    const Outcome o = vexo::test::run_program({"/bin/sh", "-c", "export " + path + "; cd '" + work + "' && " + line},
                                              "", {"TMPDIR=" + tmpdir_});
    EXPECT_EQ(o.exit_code, 0) << line << "\n" << o.err;
  }
  fs::remove_all(work);
}

// A test program run alone, without the trees CTest names, finds them all
// the same (here: this README test, which needs both).
TEST_F(Client, ATestProgramRunsOutsideCTest) {
  if (vexo::test::env_or("VEXO_TEST_ALONE") == "1") GTEST_SKIP() << "already the program run alone";
  const Outcome o = vexo::test::run_program({"/usr/bin/env", "-u", "VEXO_BUILD_DIR", "-u", "VEXO_SOURCE_DIR",
                                             "VEXO_TEST_ALONE=1", fs::read_symlink("/proc/self/exe").string(),
                                             "--gtest_filter=Client.EveryClientLineOfTheReadmeRuns"});
  EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
  EXPECT_NE(o.out.find("[  PASSED  ] 1 test"), std::string::npos) << o.out;
}

// An action's help tells the optional parameters that its handler requires
// in some cases, and when.
TEST_F(Client, ActionHelpSaysWhenAnOptionalParameterIsRequired) {
  struct Case {
    std::string path, action, line;
  };
  const std::string lhba = "/Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
  for (const Case& c : std::vector<Case>{
           {"/Stoneweaver0/PortDiscoveryAndConfiguration0", "OEMVDBeacon",
            "\n  BeaconDuration (optional; required when BeaconState is Enabled) <0..255>: "},
           {"/Stoneweaver0/PortDiscoveryAndConfiguration0", "OEMVDBeacon",
            "\n  StatusDuration (optional; required when BeaconState is Enabled) <0..255>: "},
           {"/Stoneweaver0/PortDiscoveryAndConfiguration0", "OEMVDBeacon", "\n  BeaconState (required) <"},
           {lhba + "/InitiatorLoginOptions/Authentication", "OEMVDConfigureCHAP",
            "\n  InitiatorSecret (optional; required when AuthenticationMethod is Mutual CHAP) <"},
           {lhba + "/InitiatorLoginOptions/Authentication", "OEMVDConfigureCHAP", "\n  CHAPParam (optional) <"},
       }) {
    const Outcome o = run({c.action, c.path, "--help"});
    EXPECT_EQ(o.exit_code, 0) << c.action << ": " << o.err;
    EXPECT_NE(o.out.find(c.line), std::string::npos) << c.action << ": " << o.out;
  }
}

// A value the checks refuse: after the library's status and text comes the
// rule of the property or of the parameter the text names.
TEST_F(Client, ARefusalTellsTheRuleOfTheValue) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {{"set", "/VEXODebugLevel=7"},
            "error: set /VEXODebugLevel: status 6: Invalid value.\n"
            "vexocli: note: /VEXODebugLevel takes one of 0|1|2|3|4|5|6 (case ignored)\n"},
           {{"set", "/Stoneweaver0/FFVName=abc"},
            "status 8: Number of characters should be from 4 to 32.\n"
            "vexocli: note: /Stoneweaver0/FFVName takes text of 4..32 characters\n"},
           {{"OEMVDDisableLoggingOnAllModules", "/Stoneweaver0/ExtFATData", "-OEMVDparams", "RAMMode=\"x\""},
            "status 6: RAMMode: Invalid value.\nvexocli: note: RAMMode takes one of Yes|No (case ignored)\n"},
           {{"OEMVDRetrieveMarrowlinkCoreDump", "/Stoneweaver0", "-OEMVDparams", "CoreDumpString=live"},
            "status 9: CoreDumpFileName: Parameter missing.\n"
            "vexocli: note: CoreDumpFileName takes text of 3..255 characters\n"},
       }) {
    const Outcome o = run(c.args);
    EXPECT_EQ(o.exit_code, 1) << c.args[1];
    EXPECT_NE(o.err.find(c.err), std::string::npos) << c.args[1] << ": " << o.err;
  }
  // A refusal that is not about the value tells no rule.
  const Outcome o = run({"set", "/VEXOServiceVersion=2.0.0.0"});
  EXPECT_NE(o.err.find("status 10: Read only property\n"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("takes"), std::string::npos) << o.err;
}

// On every simulated adapter that has one, a command prints only what it is
// asked for: a status the start-up leaves because the adapter lacks a feature
// is no alarm (--help says what each adapter lacks).
TEST_F(Client, AStartUpTellsNothingOfWhatAnAdapterLacks) {
  for (const std::string& adapter : adapters()) {
    if (adapter == "none") continue;  // no adapter at all: that is told
    const Outcome o = run({"--adapter", adapter, "get", "/VEXOServiceVersion"});
    EXPECT_EQ(o.exit_code, 0) << adapter;
    EXPECT_EQ(o.err, "") << adapter;
  }
  const Outcome help = run({"--help"});
  EXPECT_NE(help.out.find("    sw3 "), std::string::npos);
  EXPECT_NE(help.out.find("two NIC functions; no profile commands\n"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("Velkor controller with NIC functions; no extended FAT trace\n"), std::string::npos);
}

// --debug-level writes the level before the library starts: the log that
// --keep-root keeps holds the start-up. A level out of range is a usage error.
TEST_F(Client, ADebugLevelFromTheStartLogsTheStartUp) {
  const Outcome o = run({"--debug-level", "6", "--keep-root", "get", "/VEXODebugLevel"});
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.out, "6\n");
  const std::string kept = "note: the host root is kept in ";
  const size_t at = o.err.find(kept);
  ASSERT_NE(at, std::string::npos) << o.err;
  const std::string root = o.err.substr(at + kept.size(), o.err.find('\n', at) - at - kept.size());
  EXPECT_NE(vexo::test::slurp(root + "/tmp/vexo2d.log").find("backend_init:Called."), std::string::npos);
  fs::remove_all(root);
  for (const char* level : {"7", "-1", "x", "66"}) {
    const Outcome bad = run({"--debug-level", level, "get", "/VEXODebugLevel"});
    EXPECT_EQ(bad.exit_code, 2) << level;
    EXPECT_NE(bad.err.find("--debug-level takes a level from 0 to 6"), std::string::npos) << bad.err;
  }
}

// restore refuses a file that holds no line of a dump, and names the lines
// it could not restore (their kind and path, not their values).
TEST_F(Client, RestoreRefusesWhatIsNoDumpAndNamesTheLinesItCouldNotRestore) {
  const std::string folder = fs::absolute("client-restore").string();
  fs::create_directories(folder);
  const std::string empty = folder + "/empty.txt", passwd = folder + "/passwd", bad = folder + "/bad.txt";
  std::ofstream(empty).close();
  std::ofstream(passwd) << "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n";
  std::ofstream(bad) << "PROPERTY|ROOT/VEXODebugLevel|3\nPROPERTY|ROOT/NoSuch|hidden\n# a comment\n"
                        "GROUP|ROOT/Gone0|ROOT|ROOT/NoAction|hidden\n";
  for (const std::string& file : {empty, passwd}) {
    const Outcome o = run({"restore", file});
    EXPECT_EQ(o.exit_code, 1) << file;
    EXPECT_NE(o.err.find("restore: " + file + " is not a dump: it holds no GROUP, PROPERTY or SYMLINK line\n"),
              std::string::npos)
        << o.err;
  }
  const Outcome o = run({"--script", "-"}, "restore " + bad + "\nget /VEXODebugLevel\n");
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(o.out, "3\n");
  EXPECT_NE(o.err.find("restore " + bad + ": line 2 was not restored (PROPERTY|ROOT/NoSuch)\n"), std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("restore " + bad + ": line 4 was not restored (GROUP|ROOT/Gone0)\n"), std::string::npos)
      << o.err;
  EXPECT_EQ(o.err.find("line 1 "), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("line 3 "), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("hidden"), std::string::npos) << o.err;
  fs::remove_all(folder);
}

// A command written wrongly is told before the library starts: no note of the
// start-up comes first (the adapter "none" leaves one), and nothing runs.
TEST_F(Client, UsageErrorsComeBeforeTheLibraryStarts) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"get"},
           {"set", "/VEXODebugLevel"},
           {"set", "/VEXODebugLevel=" + std::string(300, '1')},
           {"show", "/", "-l", "0"},
           {"show", "/", "extra"},
           {"OEMVDBeacon"},
           {"OEMVDBeacon", "/Stoneweaver0", "-params"},
           {"OEMVDBeacon", "/Stoneweaver0", "-OEMVDparams", "BeaconState=Enabled,beaconstate=Disabled"},
           {"OEMVDBeacon", "/Stoneweaver0", "-OEMVDparams", "BeaconState=\"Enabled"},
           {"dump", "a", "b"},
           {"restore"},
           {"ima", "extra"},
           {"nosuch"},
       }) {
    std::vector<std::string> words = {"--adapter", "none"};
    words.insert(words.end(), args.begin(), args.end());
    const Outcome o = run(words);
    EXPECT_EQ(o.exit_code, 2) << args[0];
    EXPECT_NE(o.err.find("error: "), std::string::npos) << args[0];
    EXPECT_EQ(o.err.find("starting the library"), std::string::npos) << args[0] << ": " << o.err;
  }
}

}  // namespace
