// The command-line client, run as a program against the simulated adapter.
// Its private host root goes below a folder of the build tree (TMPDIR), which
// must be empty again when the program has ended.
#include <gtest/gtest.h>

#include <filesystem>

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

  Outcome run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), vexo::test::env_or("VEXO_BUILD_DIR") + "/tools/vexocli");
    return vexo::test::run_program(args, input, {"TMPDIR=" + tmpdir_});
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
  EXPECT_NE(o.out.find("\n    OEMVDRetrieveMarrowlinkCoreDump CoreDumpFileName=<text 3..255> "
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
  for (const Case& c : std::vector<Case>{
           {{"set", "/VEXODebugLevel=7"}, 1, "set /VEXODebugLevel: status 6: Invalid value.\n"},
           {{"set", "/Stoneweaver0/FFVName=abc"}, 1, "status 8: Number of characters should be from 4 to 32.\n"},
           {{"set", "/VEXOServiceVersion=2.0.0.0"}, 1, "status 10: Read only property\n"},
           {{"get", "/Stoneweaver0/NoSuchProperty"}, 1, "no property \"NoSuchProperty\" in /Stoneweaver0\n"},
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
       }) {
    Outcome o = run(c.args);
    EXPECT_EQ(o.exit_code, c.exit_code) << c.args[0] << " " << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << c.args[0] << ": " << o.err;
    EXPECT_EQ(o.out, "") << c.args[0];
  }
}

TEST_F(Client, HelpOnEveryCommand) {
  for (const std::string command : {"show", "get", "set", "OEMVDBeacon", "dump", "restore", "help"}) {
    Outcome o = run({command, "--help"});
    EXPECT_EQ(o.exit_code, 0) << command << ": " << o.err;
    EXPECT_EQ(o.out.rfind("usage: ", 0), 0u) << command << ": " << o.out;
  }
  Outcome o = run({"--help"});
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_NE(o.out.find("--adapter NAME"), std::string::npos);
  EXPECT_NE(o.out.find(" sw3 "), std::string::npos) << o.out;
}

// One process runs the whole script: what one line sets, the next sees; a
// failed line is reported with its number and the script goes on.
TEST_F(Client, ScriptKeepsStateAndDumpRestoresIt) {
  const std::string dump = fs::absolute("client-dump.txt").string();
  Outcome o = run({"--script", "-"},
                  "set /VEXODebugLevel=6   # a comment\n"
                  "\n"
                  "dump " +
                      dump +
                      "\n"
                      "set /VEXODebugLevel=\"2\"\n"
                      "get /VEXODebugLevel\n"
                      "get /NoSuch\n"
                      "restore " +
                      dump +
                      "\n"
                      "get /VEXODebugLevel\n");
  EXPECT_EQ(o.exit_code, 1);
  EXPECT_EQ(o.out, "2\n6\n");
  EXPECT_NE(o.err.find("stdin:6: error: no property \"NoSuch\" in /\n"), std::string::npos) << o.err;
  EXPECT_NE(vexo::test::slurp(dump).find("PROPERTY|ROOT/VEXODebugLevel|6\n"), std::string::npos);
  fs::remove(dump);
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
}

}  // namespace
