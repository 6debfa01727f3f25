// Start and stop of the plugin through the stand-in host: the open count, the
// owner id in every id, and the memory the host gives back.
#include "ima_fixture.h"

namespace vexo::test {
namespace {

using Lifecycle = ImaTest;

TEST_F(Lifecycle, LibraryStaysOpenUntilTheLastCleanup) {
  auto init = fn<IMA_STATUS(IMA_UINT)>("IMA_VMW_PluginInit");
  auto cleanup = fn<void()>("IMA_VMW_PluginCleanup");
  ASSERT_EQ(init(kOwner), IMA_STATUS_SUCCESS);  // a second open
  cleanup();
  EXPECT_NE(host.tag(kFunction0), 0xFFFFFFFFu) << "closed while one open remains";
  cleanup();
  EXPECT_EQ(host.tag(kFunction0), 0xFFFFFFFFu) << "the last cleanup left the library open";
  cleanup();  // a close without an open does nothing
  ASSERT_EQ(init(kOwner), IMA_STATUS_SUCCESS);
  EXPECT_NE(host.tag(kFunction0), 0xFFFFFFFFu) << "a cleanup too many spoilt the count";
  cleanup();
  EXPECT_EQ(host.tag(kFunction0), 0xFFFFFFFFu);
}

TEST_F(Lifecycle, IdsOfAnEarlierOwnerAreRefused) {
  auto arp = fn<IMA_STATUS(IMA_OID, IMA_VMW_ARP_REDIRECT_PROPERTIES*)>("IMA_VMW_GetArpRedirectProperties");
  IMA_VMW_ARP_REDIRECT_PROPERTIES props;
  const IMA_OID old_id = phba();
  EXPECT_EQ(arp(old_id, &props), IMA_STATUS_SUCCESS);
  ASSERT_EQ(fn<IMA_STATUS(IMA_UINT)>("IMA_VMW_PluginInit")(7), IMA_STATUS_SUCCESS);
  EXPECT_EQ(arp(old_id, &props), IMA_ERROR_OBJECT_NOT_FOUND);
  EXPECT_EQ(arp(host.oid(IMA_OBJECT_TYPE_PHBA, kFunction0, 7), &props), IMA_STATUS_SUCCESS);
}

TEST_F(Lifecycle, FreeMemoryTakesNothingToo) { EXPECT_EQ(fn<IMA_STATUS(void*)>("IMA_FreeMemory")(nullptr), 0u); }

TEST_F(Lifecycle, EveryExportedEntryPointResolves) {
  EXPECT_EQ(host.entry_points().size(), 64u);
  for (const auto& [name, p] : host.entry_points()) EXPECT_NE(p, nullptr) << name;
}

}  // namespace
}  // namespace vexo::test
