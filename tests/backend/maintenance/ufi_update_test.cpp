// Firmware update from UFI images of every generation against the simulated
// adapter: the checks before anything is written, the per-generation steps,
// and the result mapping.
#include <cstring>
#include <sys/stat.h>

#include <functional>

#include "update_fixture.h"

namespace vexo::test {
namespace {

// Runs whole firmware updates on a simulated adapter and judges them by the return value, the last
// status and what the simulated flash recorded. A test builds an image in memory, often damages
// it, stores it with put and hands the path to upgrade; written then gives the optypes in the
// order they were flashed. Where the outcome depends on what start-up sees, the test calls load,
// sets the firmware state and only then calls VEXO_init; otherwise it uses start. Status 55 goes
// with success, even when nothing had to be written.
constexpr u32 kBootOnly[] = {0xE0};

// Writes in the host's byte order and at any alignment, which is why it copies bytes. Nothing
// checks the range: at + 4 must lie within b.
void set_u32(std::vector<u8>& b, uint64_t at, u32 v) { std::memcpy(b.data() + at, &v, 4); }

// The file offset of directory entry i's field (offset 4, size 8, optype 24).
uint64_t entry_field(const sim::UfiImage& u, u32 i, u32 field) {
  // The directory's place comes from the builder; entry_field(u, 2, 4), for example, is the offset
  // field of the third entry.
  return u.directory + offsetof(ufi_flash_directory, entries) + sizeof(ufi_component_entry) * i + field;
}

TEST_F(UpdateTest, NoInvalidImageWritesAByte) {
  struct Case {
    const char* name;
    const char* fixture;
    std::function<std::vector<u8>()> image;
    // 162 where the kind is not recognised or does not suit the adapter, 166 where the layout
    // inside a recognised image is wrong.
    u32 status;
  } cases[] = {
      {"signature byte changed", "sw3",
       [] {
         auto u = sim::gen3_ufi(kBootOnly, 0x11, "1.0");
         u.bytes[5] ^= 1;
         return u.bytes;
       },
       162},
      {"gen-3 image on Tarquel", "tarquel", [] { return sim::gen3_ufi(kBootOnly, 0x11, "1.0").bytes; }, 162},
      {"Tarquel image on sw3", "sw3",
       [] { return sim::tarquel_ufi(sim::default_tarquel_entries(), 0x10, "1.0").bytes; }, 162},
      {"cookie off its step", "sw3",
       [] {
         auto u = sim::gen3_ufi(kBootOnly, 0x11, "1.0");
         // Source and target overlap, hence memmove. The cookie ends up 16 bytes on, half a step
         // of 32, and the 16 bytes left at the old place are cleared.
         std::memmove(u.bytes.data() + u.directory + 16, u.bytes.data() + u.directory, sizeof(ufi_flash_directory));
         std::memset(u.bytes.data() + u.directory, 0, 16);
         return u.bytes;
       },
       166},
      {"truncated gen-2", "sw2-nic",
       [] {
         auto u = sim::gen2_ufi("1.0");
         u.bytes.resize(u.bytes.size() - 1);
         return u.bytes;
       },
       166},
      {"image headers past the end", "sw3",
       [] {
         auto u = sim::gen3_ufi(kBootOnly, 0x11, "1.0");
         // At 48 bytes a header, this many would end about 103 GB into the file, a length that
         // does not fit 32 bits either.
         set_u32(u.bytes, offsetof(ufi_header, image_count), 0x7FFFFFFF);
         return u.bytes;
       },
       166},
      {"gen-3 row past the end", "sw3",
       [] {
         auto u = sim::gen3_ufi(kBootOnly, 0x11, "1.0");
         u.bytes.resize(u.bytes.size() - 4);
         return u.bytes;
       },
       166},
      {"Tarquel entry past the end", "tarquel",
       [] {
         auto u = sim::tarquel_ufi(sim::default_tarquel_entries(), 0x10, "1.0");
         // The third entry's offset becomes the file size, so its data cannot lie inside the file.
         set_u32(u.bytes, entry_field(u, 2, 4), static_cast<u32>(u.bytes.size()));
         return u.bytes;
       },
       166},
      {"Tarquel size below 4", "tarquel",
       [] {
         auto u = sim::tarquel_ufi(sim::default_tarquel_entries(), 0x10, "1.0");
         set_u32(u.bytes, entry_field(u, 1, 8), 3);
         return u.bytes;
       },
       166},
      {"Tarquel size that wraps", "tarquel",
       [] {
         auto u = sim::tarquel_ufi(sim::default_tarquel_entries(), 0x10, "1.0");
         // Added in 32 bits, an offset of 0x1000 and this size give 0xFF0, which would look like a
         // place inside the file.
         set_u32(u.bytes, entry_field(u, 1, 8), 0xFFFFFFF0u);
         return u.bytes;
       },
       166},
      {"Tarquel count past the directory", "tarquel",
       [] {
         auto u = sim::tarquel_ufi(sim::default_tarquel_entries(), 0x10, "1.0");
         set_u32(u.bytes, u.directory + offsetof(ufi_flash_directory, image_count), 33);
         return u.bytes;
       },
       166},
      {"too short for a header", "sw3", [] { return std::vector<u8>(40, 0); }, 162},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdapterTest::TearDown();
    start(c.fixture);
    const std::string path = put("image.ufi", c.image());
    // Cleared after the start, so that the chunks counted below are those of the update alone.
    sim->clear_journal();
    EXPECT_NE(upgrade(path), 0u);
    EXPECT_EQ(status().first, c.status) << status().second;
    EXPECT_EQ(flash_chunks(), 0u);
  }
}

TEST_F(UpdateTest, MissingFileAndTheFallbackFolder) {
  start("sw3");
  EXPECT_EQ(upgrade(root.dir() + "/no-such.ufi"), 1u);
  EXPECT_EQ(status(), std::make_pair(39u, std::string("Cannot open the specified UFI file. Please make sure the UFI "
                                                      "file is present in the specified path.")));
  // The kind recognition opens the path as given: a file only in the
  // fallback folder is not found.
  const auto u = sim::gen3_ufi(kBootOnly, 0x11, "1.0");
  for (const char* d : {"/opt", "/opt/Quorix", "/opt/Quorix/Marrowlink"}) ::mkdir(root.path(d).c_str(), 0755);
  ASSERT_TRUE(sim::write_file(root.path("/opt/Quorix/Marrowlink/only-here.ufi"), u.bytes));
  sim->clear_journal();
  EXPECT_EQ(upgrade("only-here.ufi"), 1u);
  EXPECT_EQ(status().first, 39u);
  EXPECT_EQ(flash_chunks(), 0u);
}

TEST_F(UpdateTest, NoImageToFlashSucceedsWithoutWriting) {
  struct Case {
    const char* name;
    // Both edits leave a well-formed image with nothing in it to flash. The second changes the id,
    // the first field of the image header that follows ufi_header, from 1 to 7.
    void (*edit)(std::vector<u8>&);
  } cases[] = {
      {"image count 0", [](std::vector<u8>& b) { set_u32(b, offsetof(ufi_header, image_count), 0); }},
      {"no image of id 1",
       [](std::vector<u8>& b) { set_u32(b, sizeof(ufi_header), 7); }},
  };
  start("sw3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto u = sim::gen3_ufi(kBootOnly, 0x11, "1.0");
    c.edit(u.bytes);
    sim->clear_journal();
    EXPECT_EQ(upgrade(put("image.ufi", u.bytes)), 0u);
    EXPECT_EQ(status().first, 55u);
    EXPECT_EQ(flash_chunks(), 0u);
  }
}

TEST_F(UpdateTest, RepeatedImagesOfId1AreFlashedOnce) {
  start("tarquel");
  auto u = sim::tarquel_ufi(sim::default_tarquel_entries(), 0x10, "2.0");
  // A second image header of id 1 (the builder's image has one header; the
  // second takes the first bytes of the directory's room, so move the base).
  std::vector<u8> two(u.bytes.begin(), u.bytes.begin() + 128);
  set_u32(two, offsetof(ufi_header, image_count), 2);
  two.insert(two.end(), u.bytes.begin() + 128, u.bytes.begin() + 176);
  two.insert(two.end(), u.bytes.begin() + 128, u.bytes.begin() + 176);
  // Everything behind the headers moves on by 48 bytes, the size of the added header. 48 is no
  // multiple of 32, so a search that still counted its steps from the old start would miss the
  // directory.
  two.insert(two.end(), u.bytes.begin() + 176, u.bytes.end());
  EXPECT_EQ(upgrade(put("image.ufi", two)), 0u) << status().second;
  // Three writes, as with one header; flashing once for each header would give six.
  EXPECT_EQ(written(), (std::vector<u32>{7, 7, 22}));
}

TEST_F(UpdateTest, Gen3RevisionRules) {
  // Support bytes 0x10, 0x11 and 0x20 give sub-types 4, 11 and 3, so revision 0x10 is accepted
  // with the first and refused with the last.
  struct Case {
    u8 support;
    u8 revision;
    bool accepted;
  } cases[] = {
      {0x11, 0x30, true}, {0x10, 0x10, true}, {0x10, 0x11, false}, {0x20, 0x10, false}, {0x20, 0x0F, true},
  };
  start("sw3");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "support 0x" << std::hex << int(c.support) << " revision 0x"
                                      << int(c.revision));
    // Changed on the running adapter without a new VEXO_init, so the update has to go by the
    // present revision, not one kept from start-up.
    flash().asic_revision = c.revision;
    sim->clear_journal();
    const u32 r = upgrade(put("image.ufi", sim::gen3_ufi(kBootOnly, c.support, "1.0").bytes));
    EXPECT_EQ(r == 0, c.accepted);
    EXPECT_EQ(status().first, c.accepted ? 55u : 162u);
    EXPECT_EQ(flash_chunks() > 0, c.accepted);
  }
}

TEST_F(UpdateTest, TarquelRevisionAgainstSubType) {
  start("tarquel");
  flash().asic_revision = 0x11;
  EXPECT_EQ(upgrade(put("image.ufi", sim::tarquel_ufi(sim::default_tarquel_entries(), 0x10, "1.0").bytes)), 1u);
  EXPECT_EQ(status().first, 162u);
  flash().asic_revision = 0x10;
  EXPECT_EQ(upgrade(put("image.ufi", sim::tarquel_ufi(sim::default_tarquel_entries(), 0x10, "1.0").bytes)), 0u);
  EXPECT_EQ(status().first, 55u);
}

TEST_F(UpdateTest, Gen3WritesTheRowsOfTheDirectoryWithNcsiAndPhyDecisions) {
  const u32 types[] = {0xE0, 0x10, 0xC0};
  struct Case {
    const char* active_version;
    u16 phy_type, interface_type;
    std::vector<u32> optypes;
  } cases[] = {
      {"10.6.99.0", 0, 0, {1}},
      {"3.2.1.0", 0, 0, {1, 13}},
      {"3.102.148.0", 13, 6, {1, 99}},
      {"3.2.1.0", 13, 6, {1, 13, 99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active_version);
    AdapterTest::TearDown();
    // load leaves the library unstarted, so the version and PHY values are in place before
    // VEXO_init runs.
    load("sw3");
    std::snprintf(fw().active_firmware_version, sizeof fw().active_firmware_version, "%s", c.active_version);
    phy().phy_type = c.phy_type;
    phy().interface_type = c.interface_type;
    ASSERT_EQ(VEXO_init(), 0u);
    EXPECT_EQ(upgrade(put("image.ufi", sim::gen3_ufi(types, 0x11, "2.0").bytes)), 0u) << status().second;
    EXPECT_EQ(written(), c.optypes);
  }
}

TEST_F(UpdateTest, Gen3PhyRefusalsPassOverOtherFailuresStop) {
  const u32 types[] = {0xE0, 0xC0};
  load("sw3");
  phy().phy_type = 13;
  phy().interface_type = 6;
  ASSERT_EQ(VEXO_init(), 0u);
  // A refused PHY write, optype 99, is passed over and the update still succeeds; the same refusal
  // of optype 1 further down ends it with 166.
  flash().refuse_optype[99] = {2, 0};
  EXPECT_EQ(upgrade(put("image.ufi", sim::gen3_ufi(types, 0x11, "2.0").bytes)), 0u);
  EXPECT_EQ(status().first, 55u);
  flash().refuse_optype.clear();
  flash().refuse_optype[1] = {2, 0};
  EXPECT_EQ(upgrade(put("image.ufi", sim::gen3_ufi(types, 0x11, "2.0").bytes)), 1u);
  EXPECT_EQ(status(), std::make_pair(166u, std::string("Failed to upgrade the firmware.")));
}

TEST_F(UpdateTest, Gen2SkipsAnUnchangedBootCode) {
  start("sw2-nic");
  const std::string path = put("image.ufi", sim::gen2_ufi("3.0").bytes);
  EXPECT_EQ(upgrade(path), 0u) << status().second;
  // This is the order of gen2_layout. On the second run just optype 1, the boot code, drops out,
  // though the other seven are unchanged too.
  EXPECT_EQ(written(), (std::vector<u32>{0, 9, 10, 11, 1, 2, 8, 3}));
  EXPECT_EQ(get("Stoneweaver0/FirmwareVersionOnFlash"), "3.0");
  flash().writes.clear();
  EXPECT_EQ(upgrade(path), 0u);
  EXPECT_EQ(written(), (std::vector<u32>{0, 9, 10, 11, 2, 8, 3}));
  // A boot-code query that fails writes all eight.
  flash().writes.clear();
  sim->fail_command(1, 6, 2, 0);
  EXPECT_EQ(upgrade(path), 0u);
  // With no answer to compare, the boot code is written rather than taken as unchanged.
  EXPECT_EQ(written().size(), 8u);
}

TEST_F(UpdateTest, TarquelWritesTheChangedComponentsAndSkipsThemTheSecondTime) {
  start("tarquel");
  const std::string path = put("image.ufi", sim::tarquel_ufi(sim::default_tarquel_entries(), 0x10, "10.6.120.0").bytes);
  EXPECT_EQ(upgrade(path), 0u) << status().second;
  EXPECT_EQ(status(), std::make_pair(55u, std::string("Stoneweaver firmware has been updated. Please reboot your "
                                                      "system for the changes to take effect.")));
  // The active firmware is not a 10.0 release: the offset-based method, for
  // every later entry too.
  ASSERT_EQ(flash().writes.size(), 3u);
  // 7 is the offset-based write, used for the two entries that carry an optype of their own; 22 is
  // the entry without one, whose optype follows from image type 0x30.
  EXPECT_EQ(written(), (std::vector<u32>{7, 7, 22}));
  for (const sim::FlashWrite& w : flash().writes) EXPECT_NE(w.offset, 0u);
  EXPECT_EQ(get("Stoneweaver0/FirmwareVersionOnFlash"), "10.6.120.0");

  flash().writes.clear();
  EXPECT_EQ(upgrade(path), 0u);
  EXPECT_EQ(written(), (std::vector<u32>{22}));  // entries without optype are not asked about

  // A new image writes its changed components again.
  flash().writes.clear();
  EXPECT_EQ(upgrade(put("image.ufi", sim::tarquel_ufi(sim::default_tarquel_entries(), 0x10, "10.6.121.0").bytes)),
            0u);
  EXPECT_EQ(written(), (std::vector<u32>{7, 7, 22}));
  EXPECT_EQ(get("Stoneweaver0/FirmwareVersionOnFlash"), "10.6.121.0");
}

TEST_F(UpdateTest, TarquelOnARelease10_0KeepsTheEntriesOptypes) {
  load("tarquel");
  std::snprintf(fw().active_firmware_version, sizeof fw().active_firmware_version, "10.0.5.0");
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(upgrade(put("image.ufi", sim::tarquel_ufi(sim::default_tarquel_entries(), 0x10, "10.6.120.0").bytes)),
            0u);
  // The same image as in the test before, now written under the entries' own optypes 0 and 1 in
  // place of the two 7s, and with no offset.
  EXPECT_EQ(written(), (std::vector<u32>{0, 1, 22}));
  for (const sim::FlashWrite& w : flash().writes) EXPECT_EQ(w.offset, 0u);
}

TEST_F(UpdateTest, TarquelResults) {
  struct Case {
    const char* name;
    std::function<void(sim::Simulator&, sim::MaintenanceFirmware&)> fault;
    // A query refused with 2 or 3 ends in 318, while 66 lets the update go on. For a write, 3
    // gives 318 but 2 gives 1 with status 166, except for optype 22, whose refusal is passed over.
    // After status 23, the second number 86 means an invalid signature and 87 a missing one.
    u32 result;
    u32 status;
  } cases[] = {
      {"query refused with 3", [](sim::Simulator& s, sim::MaintenanceFirmware&) { s.fail_command(1, 6, 3, 0); }, 318, 318},
      {"query refused with 2", [](sim::Simulator& s, sim::MaintenanceFirmware&) { s.fail_command(1, 6, 2, 0); }, 318, 318},
      {"query refused otherwise", [](sim::Simulator& s, sim::MaintenanceFirmware&) { s.fail_command(1, 6, 66, 0); }, 0, 55},
      {"invalid signature", [](sim::Simulator&, sim::MaintenanceFirmware& m) { m.refuse_optype[7] = {23, 86}; }, 336, 336},
      {"signature missing", [](sim::Simulator&, sim::MaintenanceFirmware& m) { m.refuse_optype[7] = {23, 87}; }, 337, 337},
      {"write refused with 3", [](sim::Simulator&, sim::MaintenanceFirmware& m) { m.refuse_optype[7] = {3, 0}; }, 318, 318},
      {"write refused otherwise", [](sim::Simulator&, sim::MaintenanceFirmware& m) { m.refuse_optype[7] = {2, 0}; }, 1, 166},
      {"entry without optype refused", [](sim::Simulator&, sim::MaintenanceFirmware& m) { m.refuse_optype[22] = {2, 0}; }, 0, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdapterTest::TearDown();
    start("tarquel");
    c.fault(*sim, flash());
    EXPECT_EQ(upgrade(put("image.ufi", sim::tarquel_ufi(sim::default_tarquel_entries(), 0x10, "9.9").bytes)),
              c.result);
    EXPECT_EQ(status().first, c.status) << status().second;
  }
}

TEST_F(UpdateTest, RebuildDuringTheUpdateStopsItAtOnce) {
  start("tarquel");
  // Kept so that the handler put in its place can still do the real write before it acts.
  const sim::Handler write = sim::maintenance_command(1, 7);
  bool armed = true;
  sim->on(1, 7, [&](sim::Command& c) {
    write(c);
    // The functions change after the first component: the next request rebuilds.
    if (armed && !flash().writes.empty()) {
      // Without this, each later write command would add one more function.
      armed = false;
      sim->add_function(0, sim::FunctionKind::Nic);
    }
  });
  const u32 generation = vexo::tree_generation;
  EXPECT_EQ(upgrade(put("image.ufi", sim::tarquel_ufi(sim::default_tarquel_entries(), 0x10, "9.9").bytes)), 1u);
  EXPECT_EQ(vexo::tree_generation, generation + 1);
  EXPECT_NE(status().first, 166u);  // what the rebuilt start-up left
  // One of the three writes a full run makes: the update must not go on once the tree has been
  // rebuilt.
  EXPECT_EQ(flash().writes.size(), 1u);
  EXPECT_TRUE(exists("Stoneweaver0/NICPhysicalHBA2"));
}

TEST_F(UpdateTest, VirtualFunctionRefusesTheUpdate) {
  load("tarquel");
  fw().virtual_function = true;
  ASSERT_EQ(VEXO_init(), 0u);
  sim->clear_journal();
  // The same image is accepted for flashing on an ordinary function, so the refusal is due to the
  // virtual function alone.
  EXPECT_EQ(upgrade(put("image.ufi", sim::tarquel_ufi(sim::default_tarquel_entries(), 0x10, "9.9").bytes)), 1u);
  EXPECT_EQ(status(), std::make_pair(235u, std::string("Firmware update cannot be performed on a SR-IOV virtual "
                                                       "function.")));
  EXPECT_EQ(flash_chunks(), 0u);
}

}  // namespace
}  // namespace vexo::test
