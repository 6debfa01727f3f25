// The adapter's small helpers on a built tree: cached values written one after
// the other in any order, the number texts they write, and the ASIC type read
// once within a scope.
#include "backend/adapter/prop_util.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "adapter_fixture.h"

namespace vexo::test {
namespace {

using PropUtil = AdapterTest;
using vexo::adapter::GroupWriter;

TEST_F(PropUtil, NumberTextsAreThoseOfPrintf) {
  const struct {
    unsigned long long value;
    int width;
  } hexes[] = {{0, 0}, {0, 4}, {0x7, 4}, {0xabcd, 4}, {0x12345, 4}, {0xffffffffffffffffull, 0}, {0x1f, 8}};
  // The width is a minimum and cuts nothing: 0x7 at width 4 gives "0x0007", 0x12345 at width 4
  // stays "0x12345", and 0 at width 0 still has one digit, "0x0".
  for (const auto& h : hexes) {
    char expected[64], out[vexo::adapter::kHexTextRoom];
    std::snprintf(expected, sizeof expected, "0x%0*llx", h.width, h.value);
    EXPECT_EQ(vexo::adapter::hex_text(h.value, h.width, out), std::strlen(expected));
    EXPECT_STREQ(out, expected);
  }
  start("sw3");
  const char* pci = "Stoneweaver0/iSCSIPhysicalHBA0/PCI";
  GroupWriter w(node(pci));
  // One writer writes the same property five times in a row, so it must find again the name it has
  // just written. The last value needs all 64 bits.
  for (long long v : {0ll, -1ll, 2147483647ll, -2147483648ll, 9223372036854775807ll}) {
    ASSERT_EQ(w.decimal("BusNumber", v), 0u);
    EXPECT_EQ(cached(pci, "BusNumber"), std::to_string(v));
  }
}

TEST_F(PropUtil, AGroupWriterFindsEachPropertyInAnyOrder) {
  start("sw3");
  const char* pci = "Stoneweaver0/iSCSIPhysicalHBA0/PCI";
  GroupWriter w(node(pci));
  // The schema's order, then backwards, then a name the group lacks.
  const char* names[] = {"VendorID", "DeviceID", "SubsysDeviceID", "FunctionNumber", "BusNumber", "VendorID"};
  // Each round writes a new text, "v1" to "v6", so the second write of VendorID has to be seen
  // replacing the first one.
  int n = 0;
  for (const char* name : names) {
    const std::string text = std::to_string(++n).insert(0, 1, 'v');
    ASSERT_EQ(w.text(name, text), 0u) << name;
    EXPECT_EQ(cached(pci, name), text);
  }
  EXPECT_EQ(w.text("NoSuchProperty", "x"), 1u);
  EXPECT_EQ(w.hex("DeviceNumber", 0x1a), 0u);  // found after a miss
  EXPECT_EQ(cached(pci, "DeviceNumber"), "0x1a");
  // A text too long for the property is cut to 255 characters, and the write still counts as a
  // success.
  EXPECT_EQ(w.text("DeviceNumber", std::string(300, 'x')), 0u);
  EXPECT_EQ(cached(pci, "DeviceNumber"), std::string(255, 'x'));
  EXPECT_EQ(GroupWriter(nullptr).text("VendorID", "x"), 1u);
}

TEST_F(PropUtil, GroupsNearTheEndAreFoundThereAndAnyOtherByTheSearch) {
  start("sw3");
  hm_node* nic = node("Stoneweaver0/NICPhysicalHBA0");
  // The full search gives the expected node. VPD belongs in the list because the look near the end
  // misses it, so its answer has to come from the fallback.
  for (const char* name : {"Driver", "PCI", "CIM", "VPD", "vNIC"})
    EXPECT_EQ(vexo::adapter::child_group_near_end(nic, name), internal_get_node(nic, name, NODE_GROUP)) << name;
  EXPECT_EQ(vexo::adapter::near_end(nic, "VPD"), nullptr) << "the first child is not near the end";
  EXPECT_EQ(vexo::adapter::near_end(nic, "driver"), internal_get_node(nic, "Driver", NODE_GROUP));
  // A property of the name near the end is no group: the search answers.
  hm_node* baset = node("Stoneweaver0/PortDiscoveryAndConfiguration0/BaseT10G");
  hm_node* property = vexo::adapter::near_end(baset, "IsClearCountersSupported");
  ASSERT_NE(property, nullptr);
  EXPECT_EQ(vexo::adapter::child_group_near_end(baset, "IsClearCountersSupported"), nullptr);
  // The writer can be given a property already at hand as its second argument and must still write
  // to it by name.
  EXPECT_EQ(vexo::adapter::GroupWriter(baset, property).text("IsClearCountersSupported", "x"), 0u);
  EXPECT_EQ(cached("Stoneweaver0/PortDiscoveryAndConfiguration0/BaseT10G", "IsClearCountersSupported"), "x");
  EXPECT_EQ(vexo::adapter::child_group_near_end(nullptr, "PCI"), nullptr);
}

TEST_F(PropUtil, WithinAnAsicTypeScopeAFailedReadIsReadAgain) {
  start("sw3");
  hm_node* controller = node("Stoneweaver0");
  hm_node* pci = node("Stoneweaver0/iSCSIPhysicalHBA0/PCI");
  const std::string id = cached("Stoneweaver0/iSCSIPhysicalHBA0/PCI", "DeviceID");
  {
    vexo::adapter::AsicTypeScope scope(controller);
    ASSERT_EQ(set_prop_val(pci, "DeviceID", "%s", "zz"), 0u);
    // The status is cleared so that the non-zero one checked below can only come from this read.
    vexo_set_last_status(0, "");
    EXPECT_EQ(get_sw_type(controller), static_cast<u32>(SW_TYPE_LOOKUP_FAILED));
    EXPECT_NE(status().first, 0u);
    ASSERT_EQ(set_prop_val(pci, "DeviceID", "%s", id.c_str()), 0u);
    // The scope is still the same one, so a remembered failure would show here instead of the real
    // type.
    EXPECT_EQ(get_sw_type(controller), static_cast<u32>(SW_TYPE_SW3));
  }
  // Outside the scope every call reads the property.
  ASSERT_EQ(set_prop_val(pci, "DeviceID", "%s", "zz"), 0u);
  // A type kept beyond its scope would still answer SW3 here, although the DeviceID is now
  // unreadable.
  EXPECT_EQ(get_sw_type(controller), static_cast<u32>(SW_TYPE_LOOKUP_FAILED));
}

}  // namespace
}  // namespace vexo::test
