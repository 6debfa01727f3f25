// Engine start and stop: the client count, the built-in part of the tree, the
// debug log's life, and failed builds that leave nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/engine_fixture.h"
#include "hand_tree.h"

namespace vexo::test {
namespace {

const char* const kNoAdapter =
    "Marrowlink Adapter Not found. Please make sure Quorix NIC/iSCSI drivers are installed properly or Marrowlink "
    "adapter inserted on PCIe Slot.";

std::string value_of(u32 tag) {
  char buffer[256] = "";
  EXPECT_EQ(VEXO_get_property_val(0, tag, buffer, sizeof buffer), 0u);
  return buffer;
}

TEST(StartStop, StartWithoutAdapterBuildsRootAndItsProperties) {
  TestRoot root;
  const i32 before = vexo_counter;
  ASSERT_EQ(VEXO_init(), 0u);
  u32 code = 0;
  char message[VEXO_MESSAGE_LEN];
  VEXO_get_last_status(&code, message);
  EXPECT_EQ(code, 313u);
  EXPECT_STREQ(message, kNoAdapter);
  u32 tags[8], count = 0;
  ASSERT_EQ(VEXO_get_child_tags(0, tags, &count, CHILD_PROPERTIES), 0u);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(tags[0], 1u);
  EXPECT_EQ(tags[2], 3u);
  EXPECT_EQ(value_of(1), "0");
  EXPECT_EQ(value_of(2), "0");
  EXPECT_EQ(get_node(3)->u.prop->val, std::string("3"));
  hm_node_description d;
  ASSERT_EQ(VEXO_get_node_description(1, &d), 0u);
  EXPECT_STREQ(d.description, "This property specifies the version number of the VexoService.");
  EXPECT_EQ(d.min, 5);
  EXPECT_EQ(d.max, 32);

  char seven[] = "7";
  EXPECT_EQ(VEXO_set_property_val(0, 3, seven, 2), 1u);
  VEXO_get_last_status(&code, message);
  EXPECT_EQ(code, 6u);
  EXPECT_STREQ(message, "Invalid value.");
  EXPECT_EQ(VEXO_exit(), 0u);
  EXPECT_EQ(vexo_counter, before);
}

TEST(StartStop, LastClientTearsDownAndClosesTheLog) {
  TestRoot root;
  const u32 generation = vexo::tree_generation;
  ASSERT_EQ(VEXO_init(), 0u);
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(vexo_client_count, 2);
  EXPECT_EQ(hierarchy_count, 1u);
  EXPECT_NE(vexo_log_fp, nullptr);
  EXPECT_EQ(VEXO_exit(), 0u);
  EXPECT_EQ(get_node(0), &ROOT);
  EXPECT_EQ(vexo::tree_generation, generation);
  EXPECT_EQ(VEXO_exit(), 0u);
  EXPECT_EQ(vexo_client_count, 0);
  EXPECT_EQ(get_node(0), nullptr);
  EXPECT_EQ(hierarchy_count, 0u);
  EXPECT_EQ(vexo_log_fp, nullptr);
  EXPECT_EQ(vexo::tree_generation, generation + 1);
  EXPECT_EQ(VEXO_exit(), 0u);  // without a client: nothing
  EXPECT_EQ(vexo_client_count, 0);
}

TEST(StartStop, ClientLinesReachTheLog) {
  TestRoot root;
  vexo_debug_level = 5;
  ASSERT_EQ(VEXO_init(), 0u);
  ASSERT_EQ(VEXO_init(), 0u);
  VEXO_exit();
  VEXO_exit();
  vexo_debug_level = 0;
  const std::string log = root.read("/tmp/vexo2d.log");
  EXPECT_NE(log.find("   INFO:New client #1!\n"), std::string::npos) << log;
  EXPECT_NE(log.find("   INFO:New client #2!\n"), std::string::npos);
  EXPECT_NE(log.find("   INFO:Client disconnecting #2\n"), std::string::npos);
  EXPECT_NE(log.find("   INFO:Client disconnecting #1\n"), std::string::npos);
  EXPECT_EQ(log.find("entering"), std::string::npos);  // level 6 is above the configured 5
  struct stat st;
  ASSERT_EQ(stat(root.path("/tmp/vexo2d.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0022, 0u);
}

// Every allocation of the build fails once in turn: each failure leaves no
// tree, no registered hierarchy, no client and no allocation, and the next
// start and stop work (a second registration or a double free would show).
// Allocations whose failure does not fail the build are passed over.
TEST(StartStop, FailedBuildIsUndoneWholly) {
  TestRoot root;
  const i32 before = vexo_counter;
  int failures = 0;
  for (i32 k = 0; k < 10000; ++k) {
    vexo::fail_allocation_after(k);
    const u32 r = VEXO_init();
    vexo::fail_allocation_after(-1);
    if (r == 0) {
      EXPECT_EQ(VEXO_exit(), 0u);
      if (failures > 0) break;
      continue;
    }
    ++failures;
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(vexo_client_count, 0);
    EXPECT_EQ(hierarchy_count, 0u);
    EXPECT_EQ(get_node(0), nullptr);
    EXPECT_EQ(vexo_log_fp, nullptr);
    EXPECT_EQ(vexo_counter, before) << "allocation " << k;
    ASSERT_EQ(VEXO_init(), 0u);
    EXPECT_EQ(hierarchy_count, 1u);
    EXPECT_EQ(VEXO_exit(), 0u);
    EXPECT_EQ(vexo_counter, before);
  }
  EXPECT_EQ(failures, 6);  // node table, tag map, ROOT's payload, three property payloads
}

TEST(StartStop, RegisteringAHierarchyTwiceIsRefused) {
  TestRoot root;
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(hm_setup_hierarchy(&hierarchy_name_), 1u);
  EXPECT_EQ(init_hm(), 1u);  // a second build while the tree stands changes nothing
  EXPECT_EQ(hierarchy_count, 1u);
  EXPECT_EQ(get_node(0), &ROOT);
  EXPECT_EQ(VEXO_exit(), 0u);
}

TEST(StartStop, RebuildStartsFromTagZeroAndFirstPriority) {
  TestRoot root;
  ASSERT_EQ(VEXO_init(), 0u);
  slice s(4);
  hm_node* inst = add_instance(&ROOT, "I", s);
  inst->u.group->persistency_priority = persistency_priority++;
  exit_hm();
  EXPECT_EQ(get_first_one(s.bits.data(), 4), -1);  // deletion cleared the slot
  ASSERT_EQ(init_hm(), 0u);
  EXPECT_EQ(persistency_priority, 1u);
  EXPECT_EQ(add_group(&ROOT, "G")->tag, 4u);
  EXPECT_EQ(VEXO_exit(), 0u);
}

}  // namespace
}  // namespace vexo::test
