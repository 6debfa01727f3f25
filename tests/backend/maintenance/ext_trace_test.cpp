// The extended trace: the subtree from the capabilities record, one-value
// changes with their mask checks, the all-module actions, the ARM log file.
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "backend/maintenance/ext_trace.h"
#include "backend/maintenance/maintenance_fixture.h"

namespace vexo::test {
namespace {

// Checks the extended trace against two records of the simulated firmware: trace_default, from
// which start-up builds the module and mode groups, and trace_current, which later reads and
// changes of a mode work on. A test that needs another default record sets it between load() and
// VEXO_init(). After a change, entry(k, j) decodes the raw current record, so the comparison is
// with what reached the firmware and not with a cached property. The last test leaves the records
// and checks the ARM log file.
constexpr const char* kMode0 = "Stoneweaver0/ExtFATData/ExtFATModule0/ExtFATMode0";

class ExtTraceTest : public MaintenanceTest {
 protected:
  // Mode entry j of module k of the firmware's current record.
  extfat_mode_entry entry(u32 k, u32 j) {
    extfat_mode_entry e{};
    // The record is a 20-byte head followed by modules of 72 bytes, each with 40 bytes of its own
    // and then 16-byte mode entries, which leaves room for two. Module 1, mode 1 starts at 20 + 72
    // + 40 + 16 = 148. Neither index is checked, and the bytes are copied so that alignment does
    // not matter.
    std::memcpy(&e, mfw().trace_current.data() + 20 + k * 72 + 40 + j * 16, sizeof e);
    return e;
  }
};

TEST_F(ExtTraceTest, StartUpBuildsTheModulesFromTheDefaultRecord) {
  load("sw3");
  mfw().trace_default = vexo::sim::trace_capabilities(3, 8, 2, 2);
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(cached("Stoneweaver0/ExtFATData", "SupportedModes"), "RAM");
  EXPECT_EQ(cached("Stoneweaver0/ExtFATData", "NumberOfModules"), "3");
  EXPECT_EQ(cached("Stoneweaver0/ExtFATData", "MaxLoggingPorts"), "2");
  EXPECT_EQ(child_groups("Stoneweaver0/ExtFATData").size(), 3u);
  EXPECT_EQ(cached("Stoneweaver0/ExtFATData/ExtFATModule1", "ModuleString"), "FIP");
  EXPECT_EQ(cached("Stoneweaver0/ExtFATData/ExtFATModule1", "ModuleId"), "101");
  EXPECT_EQ(cached("Stoneweaver0/ExtFATData/ExtFATModule1/ExtFATMode1", "Mode"), "RAM");
  // A mask has one bit for each port or function: two ports give 0x3 and eight functions give
  // 0xff.
  EXPECT_EQ(cached(kMode0, "PortMask"), "0x3");
  EXPECT_EQ(cached(kMode0, "PCIFunctionMask"), "0xff");
}

TEST_F(ExtTraceTest, AModuleCountBeyondTheRecordIsNotTrusted) {
  load("sw3");
  auto record = vexo::sim::trace_capabilities(70, 8, 2, 3);
  const i32 claimed = 100000;
  // Bytes 16 to 19, the end of the head, hold the module count. The groups stop at 64, whatever
  // the 100000 claimed here and the 70 modules asked of the simulator.
  std::memcpy(record.data() + 16, &claimed, 4);
  mfw().trace_default = record;
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(child_groups("Stoneweaver0/ExtFATData").size(), 64u);
  // A mode count the record cannot hold ends the build; the walk stays inside.
  u32 huge = 0x10000000;
  // Offset 128 is the mode count of module 1, the last four of its own 40 bytes. The value times
  // 16 is 2^32, which wraps to zero in 32 bits, so a size check done in that width would let it
  // through. The read below asks for module 5, which lies behind the damaged module.
  std::memcpy(record.data() + 20 + 72 + 36, &huge, 4);
  mfw().trace_current = record;
  EXPECT_EQ(get("Stoneweaver0/ExtFATData/ExtFATModule5/ExtFATMode0/TraceLevel"), "32");
}

// A case without a message is an accepted value, and the test then looks for it in the current
// record.
struct MaskCase {
  const char* property;
  const char* value;
  u32 result;
  const char* message;  // of a refusal
};

TEST_F(ExtTraceTest, MaskTextsAreCheckedAgainstTheCapabilities) {
  // The refusals cover three checks: the 0x prefix, the digits, and bits beyond the count. For the
  // functions 0x7f passes, while 0x1FF fails because it also sets bit 8.
  const MaskCase cases[] = {
      {"PortMask", "0x3", 0, nullptr},
      {"PortMask", "0xF", 6, "Invalid value. Please check MaxLoggingPorts property for valid PortMask."},
      {"PortMask", "333", 6, "Invalid value. Value should be in hex-decimal format."},
      {"PortMask", "0xg", 6, "Invalid value. The valid values are 0-9, a-f and A-F."},
      {"PCIFunctionMask", "0xFFFFFFFFFFFFFFFF", 0, nullptr},
      {"PCIFunctionMask", "0x7f", 0, nullptr},
      {"PCIFunctionMask", "0x1FF", 6,
       "Invalid value. Please check MaxLoggingFunctions property for valid PCIFunctionMask."},
      // 18 characters are parsed like any other: only all ones skips the check.
      {"PCIFunctionMask", "0x00000000000001FF", 6,
       "Invalid value. Please check MaxLoggingFunctions property for valid PCIFunctionMask."},
      {"PCIFunctionMask", "0x000000000000003F", 0, nullptr},
  };
  start("sw3");
  for (const MaskCase& c : cases) {
    const std::string path = std::string(kMode0) + "/" + c.property;
    const u32 r = set(path, c.value);
    EXPECT_EQ(r, c.result) << c.property << " " << c.value;
    if (c.message) {
      EXPECT_EQ(status().second, c.message) << c.value;
      // A refused value has nothing to look up in the record.
      continue;
    }
    const auto e = entry(0, 0);
    // The text is parsed as 64 bits after its 0x, so the all-ones function mask keeps its full
    // width. The port mask is widened below to compare in the same type.
    const uint64_t want = std::strtoull(c.value + 2, nullptr, 16);
    EXPECT_EQ(std::string(c.property) == "PortMask" ? uint64_t{e.port_mask} : e.function_mask, want) << c.value;
  }
}

TEST_F(ExtTraceTest, AFunctionCountOf64OrMoreAllowsEveryMask) {
  load("sw3");
  // Shifting a 64-bit value by 64 or more is undefined in C++, so a limit for 200 functions cannot
  // come from a plain shift by the count.
  mfw().trace_default = vexo::sim::trace_capabilities(1, 200, 2, 3);
  mfw().trace_current = mfw().trace_default;
  ASSERT_EQ(VEXO_init(), 0u);
  // Bits 63 and 0 are set, so a mask cut to 32 bits would lose the upper one.
  EXPECT_EQ(set(std::string(kMode0) + "/PCIFunctionMask", "0x8000000000000001"), 0u);
  EXPECT_EQ(entry(0, 0).function_mask, 0x8000000000000001ull);
}

TEST_F(ExtTraceTest, EnableAndDisableChangeTheChosenModes) {
  start("sw3");
  // The null second parameter leaves mode 0 of each module at 32, and the "Yes" gives mode 1 the
  // level 16.
  ASSERT_EQ(act("Stoneweaver0/ExtFATData/EnableLoggingOnAllModules", {"16", nullptr, "Yes"}), 0u);
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(entry(k, 0).trace_level, 32u);
    EXPECT_EQ(entry(k, 1).trace_level, 16u);
  }
  const u32 writes = mfw().trace_writes;
  ASSERT_EQ(act("Stoneweaver0/ExtFATData/DisableLoggingOnAllModules", {"No", nullptr}), 0u);
  EXPECT_EQ(mfw().trace_writes, writes + 1);  // written back unchanged
  EXPECT_EQ(entry(0, 0).trace_level, 32u);
  // With no parameters at all both modes are chosen, unlike the call above, where "No" and a null
  // chose neither. Disabling is stored as level 255.
  ASSERT_EQ(act("Stoneweaver0/ExtFATData/DisableLoggingOnAllModules"), 0u);
  for (u32 k = 0; k < 3; ++k)
    for (u32 j = 0; j < 2; ++j) EXPECT_EQ(entry(k, j).trace_level, 255u);
  EXPECT_EQ(get(std::string(kMode0) + "/TraceLevel"), "255");

  ASSERT_EQ(act("Stoneweaver0/ExtFATData/SetDefaultLoggingConfiguration"), 0u);
  EXPECT_EQ(entry(0, 0).trace_level, 32u);
  // The cached value is read without a get() first, so the action itself has to bring the tree up
  // to date.
  EXPECT_EQ(cached(kMode0, "TraceLevel"), "32");
}

// The value lists of the interface hold decimal texts only; a handler
// reached past them still reads a trace level as decimal.
TEST_F(ExtTraceTest, TraceLevelsAreDecimal) {
  start("sw3");
  // Read as octal, 016 would be 14.
  char params[6][256] = {"016", "", "Yes"};
  ASSERT_EQ(do_EnableLoggingOnAllModules(node("Stoneweaver0/ExtFATData"), nullptr, params), 0u);
  EXPECT_EQ(entry(0, 1).trace_level, 16u);
  // Octal reading would stop at the 8 and give 4.
  char value[256] = "048";
  ASSERT_EQ(handle_current_mode_properties(node(std::string(kMode0) + "/TraceLevel"), value, 1), 0u);
  EXPECT_EQ(entry(0, 0).trace_level, 48u);
  char hex[256] = "0x10";
  EXPECT_NE(handle_current_mode_properties(node(std::string(kMode0) + "/TraceLevel"), hex, 1), 0u);
  // The refused text leaves the level at the 48 set before.
  EXPECT_EQ(entry(0, 0).trace_level, 48u);
}

TEST_F(ExtTraceTest, TheArmLogIsTheStringTableThenWholeEntries) {
  start("sw3");
  const std::string out = file("arm.log");
  const auto cwd = std::filesystem::current_path();
  // Both modes write to the same path, so the exact size checked below also shows that the second
  // log replaces the first.
  for (const char* mode : {"FLASH", "RAM"}) {
    ASSERT_EQ(act("Stoneweaver0/ExtFATData/RetrieveARMLog", {out.c_str(), mode}), 0u) << mode;
    const std::vector<u8> got = bytes(out);
    const std::string& table = mfw().string_table;
    const u32 entries = std::string(mode) == "FLASH" ? mfw().flash_entries : mfw().ram_entries;
    ASSERT_EQ(got.size(), table.size() + size_t{entries} * 64) << mode;
    EXPECT_EQ(std::string(got.begin(), got.begin() + static_cast<long>(table.size())), table);
    u32 last = 0;
    // Each entry is 64 bytes, and the last one starts with its number. Counting from zero, that is
    // entries - 1, so a lost or repeated tail is noticed.
    std::memcpy(&last, got.data() + got.size() - 64, 4);
    EXPECT_EQ(last, entries - 1) << mode;
  }
  // The string table is never a file of the working folder.
  EXPECT_FALSE(std::filesystem::exists(cwd / "arm_string_table.bin"));
  // The log is readable and writable by its owner alone.
  EXPECT_EQ(std::filesystem::status(out).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A single flash entry is too few for a log and ends in status 205.
  mfw().flash_entries = 1;
  EXPECT_EQ(act("Stoneweaver0/ExtFATData/RetrieveARMLog", {out.c_str(), "FLASH"}), 1u);
  EXPECT_EQ(status().first, 205u);
  mfw().ram_entries = 0;
  EXPECT_EQ(act("Stoneweaver0/ExtFATData/RetrieveARMLog", {out.c_str(), "DDR"}), 1u);
  EXPECT_EQ(status().first, 205u);
}

}  // namespace
}  // namespace vexo::test
