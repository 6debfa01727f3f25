// What a client configured on a port survives a dump and its restore into a
// freshly started library on a fresh adapter: writable properties and the
// application TLVs that AddApplicationTLV made.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "port_fixture.h"

namespace vexo::test {
namespace {

std::string dump_tree() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  save_node(nullptr, out, PROP_WRITABLE);
  fclose(out);
  std::string s(text, size);
  free(text);
  return s;
}

u32 restore_tree(std::string text) {
  FILE* in = fmemopen(text.data(), text.size(), "r");
  const u32 r = restore_hm(in);
  fclose(in);
  return r;
}

using PortDump = PortTest;

TEST_F(PortDump, ConfiguredPortRoundTrips) {
  start("dcbx-peer");
  const std::string tlvs = port(0, "DCBX/ApplicationTLVGroups/AdministratorTLVSetting");
  ASSERT_EQ(run(tlvs, "AddApplicationTLV", {"0", "35078", "0x08", nullptr}), 0u);
  ASSERT_EQ(set(port(0, "DCBX/PFC/AdministratorPFCSetting/PriorityBitMap"), "0x18"), 0u);
  ASSERT_EQ(set(port(0, "DCBX/DCBXPortVars/DCBXMode"), "CEE"), 0u);
  ASSERT_EQ(set(port(1, "LLDP/LocalConfiguration/SystemNameTLV"), "Disabled"), 0u);
  ASSERT_EQ(set(port(0, "PortState"), "Disabled"), 0u);
  const std::string before = dump_tree();
  EXPECT_NE(before.find("ApplicationTLV1"), std::string::npos);

  VEXO_exit();
  start("dcbx-peer");
  EXPECT_EQ(restore_tree(before), 0u) << status().second;
  EXPECT_EQ(dump_tree(), before);
  EXPECT_EQ(pfw(0).dcbx_mode, DCBX_MODE_CEE);
  EXPECT_EQ(static_cast<u16>(pfw(0).dcbx[DCBX_VIEW_ADMIN].v0.body.app[1].protocol_id), 0x8906);
}

}  // namespace
}  // namespace vexo::test
