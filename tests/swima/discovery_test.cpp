// SendTargets discovery addresses, the discovery settings and rediscovery
// through the stand-in host.
#include "ima_fixture.h"

namespace vexo::test {
namespace {

// Helpers for tests that add SendTargets addresses on the first function and watch what their
// discovery leaves in the tree.
class Discovery : public ImaTest {
 protected:
  // Hands back the status unchecked, so that tests can use it for refusals as well as for
  // successes.
  IMA_STATUS add(const IMA_OID& where, const IMA_IP_ADDRESS& ip, uint16_t port, IMA_OID* out) {
    return fn<IMA_STATUS(IMA_OID, IMA_TARGET_ADDRESS, IMA_OID*)>("IMA_AddDiscoveryAddress")(
        where, target_address(ip, port), out);
  }
  IMA_STATUS rediscover() { return fn<IMA_STATUS(IMA_OID)>("IMA_VMW_Rediscover")(phba()); }
  // The tests below see 2 after a discovery that worked and 3 once one has failed. The check is an
  // EXPECT because gtest's ASSERT macros need a function returning void.
  IMA_UINT discovery_status() {
    IMA_UINT status = 0;
    EXPECT_EQ(fn<IMA_STATUS(IMA_OID, IMA_UINT*)>("IMA_VMW_GetDiscoveryStatus")(phba(), &status), IMA_STATUS_SUCCESS);
    return status;
  }
  // The SendTargets server at 198.51.100.7:3260 lists one target there.
  void serve_one_target() {
    // Call this before adding the address: adding already runs the discovery, and it must find the
    // server in place.
    const IMA_IP_ADDRESS ip = ipv4(198, 51, 100, 7);
    ASSERT_EQ(fn<int(const unsigned char*, unsigned, const char*)>("vexo_ima_test_sendtargets_server")(
                  ip.ipAddress, 3260, kListed),
              0);
  }
  // The same name serves as the discovery answer and, through reachable(), as the target that
  // takes the login.
  static constexpr const char* kListed = "iqn.2026-12.sim:198.51.100.7";
  const std::string kDiscovery = kLhba0 + "/Discovery";
};

TEST_F(Discovery, AddressesAreAddedDiscoveredListedAndRemoved) {
  IMA_OID first{}, second{};
  serve_one_target();
  // Port 0 stands for the default: the stored PortNumber checked below is 3260.
  ASSERT_EQ(add(lhba(), ipv4(198, 51, 100, 7), 0, &first), IMA_STATUS_SUCCESS);
  EXPECT_EQ(first.objectType, IMA_OBJECT_TYPE_DISCOVERY_ADDRESS);
  EXPECT_EQ(path_of(first), kDiscovery + "/SendTargetPortal0");
  EXPECT_EQ(host.value(kDiscovery + "/SendTargetPortal0", "PortNumber"), "3260");
  // The SendTargets discovery of the new address found its target.
  const auto targets = host.list("IMA_GetTargetOidList", lhba());
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(host.value(kLhba0 + "/Target0", "TargetISCSIName"), kListed);

  IMA_OID again{};
  IMA_TARGET_ADDRESS named = target_address(ipv4(198, 51, 100, 8), 3260);
  // Address and port are well formed and not yet in use, so the flag alone causes the refusal.
  named.hostnameIpAddress.hostnameInUse = 1;
  EXPECT_EQ(fn<IMA_STATUS(IMA_OID, IMA_TARGET_ADDRESS, IMA_OID*)>("IMA_AddDiscoveryAddress")(lhba(), named, &again),
            IMA_ERROR_INVALID_PARAMETER)
      << "a host name is no address";
  // The first portal was added through the LHBA id with port 0. Naming it through the PNP id with
  // 3260 written out still finds the duplicate, so both ids lead to one list and the default port
  // is applied before comparing.
  EXPECT_EQ(add(pnp(), ipv4(198, 51, 100, 7), 3260, &again), IMA_ERROR_INVALID_PARAMETER) << "the portal exists";
  // The same address with another port is another discovery address.
  ASSERT_EQ(add(pnp(), ipv4(198, 51, 100, 7), 3261, &second), IMA_STATUS_SUCCESS);
  EXPECT_EQ(path_of(second), kDiscovery + "/SendTargetPortal1");
  ASSERT_EQ(host.list("IMA_GetDiscoveryAddressOidList", lhba()).size(), 2u);

  Guarded<IMA_DISCOVERY_ADDRESS_PROPERTIES> props;
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_DISCOVERY_ADDRESS_PROPERTIES*)>("IMA_GetDiscoveryAddressProperties")(
                second, props.get()),
            IMA_STATUS_SUCCESS);
  EXPECT_TRUE(props.guards_intact());
  // Offsets 0 and 16 hold the ids of the function and of the LHBA that own the address.
  EXPECT_EQ(path_of(props.at<IMA_OID>(0)), kFunction0);
  EXPECT_EQ(path_of(props.at<IMA_OID>(16)), kLhba0);
  EXPECT_EQ(props.at<uint32_t>(32), 0u);
  EXPECT_EQ(props.at<uint32_t>(36), 1u);
  // Read as a little-endian word: the bytes C6 33 64 07 in memory are 198, 51, 100 and 7.
  EXPECT_EQ(props.at<uint32_t>(40), 0x076433C6u);  // 198.51.100.7
  // The address takes the 16 bytes from 40 to 55, so the sentinel must survive from 56 up to the
  // port at 1060.
  EXPECT_TRUE(props.untouched(56, 1060)) << "the host name union is written only as far as the address";
  EXPECT_EQ(props.at<uint16_t>(1060), 3261u);

  IMA_ADDRESS_KEYS* keys = nullptr;
  // Having no keys is a success with an empty list, not an error; the block is still allocated and
  // must be released.
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_ADDRESS_KEYS**)>("IMA_GetAddressKeys")(second, &keys), IMA_STATUS_SUCCESS);
  EXPECT_EQ(keys->addressKeyCount, 0u) << "Discovery has no target portal";
  host.free_memory(keys);

  // Removing the second one takes exactly that portal away.
  EXPECT_EQ(fn<IMA_STATUS(IMA_OID)>("IMA_RemoveDiscoveryAddress")(second), IMA_STATUS_SUCCESS);
  const auto left = host.list("IMA_GetDiscoveryAddressOidList", pnp());
  ASSERT_EQ(left.size(), 1u);
  // The survivor keeps its number and its port. A removal that took the wrong portal would show
  // here, because both share one IP address.
  EXPECT_EQ(path_of(left[0]), kDiscovery + "/SendTargetPortal0");
  EXPECT_EQ(host.value(kDiscovery + "/SendTargetPortal0", "PortNumber"), "3260");
  // The id still carries the old path's tag, but its group is gone, so a second removal is
  // reported as not found.
  EXPECT_EQ(fn<IMA_STATUS(IMA_OID)>("IMA_RemoveDiscoveryAddress")(second), IMA_ERROR_OBJECT_NOT_FOUND);
}

TEST_F(Discovery, SettingsOfAFunctionWithoutISNSServer) {
  Guarded<IMA_DISCOVERY_PROPERTIES> props;
  auto get = fn<IMA_STATUS(IMA_OID, IMA_DISCOVERY_PROPERTIES*)>("IMA_GetDiscoveryProperties");
  EXPECT_EQ(get(lhba(), nullptr), IMA_ERROR_INVALID_PARAMETER);
  // The settings belong to the function, so an id of a network portal below it is accepted as
  // well.
  ASSERT_EQ(get(id(IMA_OBJECT_TYPE_NETWORK_PORTAL, kFunction0 + "/Network/TCPIPConfiguration"), props.get()),
            IMA_STATUS_SUCCESS);
  EXPECT_TRUE(props.guards_intact());
  // Compared with the tree instead of a fixed answer, so the test holds whether the fixture has
  // iSNS on or off.
  const bool enabled = props.at<uint32_t>(4) == 1;
  EXPECT_EQ(enabled, host.value(kFunction0 + "/iSNS", "iSNSEnabled") == "Yes");
  if (!enabled) {
    EXPECT_TRUE(props.untouched(8, 12)) << "the method is written only when enabled";
  }
  EXPECT_EQ(props.at<uint32_t>(12), 1u) << "no server: a host name";
  EXPECT_EQ(props.at<uint32_t>(16), 0u) << "an empty one";
  // Six words from offset 1040 to 1060; the index gives the offset, so words[3] is the one at
  // 1052.
  const uint32_t words[] = {0, 0, 0, 1, 0, 1};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(props.at<uint32_t>(1040 + 4 * i), words[i]) << 1040 + 4 * i;
}

TEST_F(Discovery, RediscoveryLogsInWhereNoSessionLivesAndReportsFailures) {
  IMA_OID portal{};
  // The target the portal reports answers logins.
  serve_one_target();
  // Name, address and port must match what the discovery lists, or the login made by the
  // rediscovery finds no target.
  reachable(kListed, ipv4(198, 51, 100, 7), 3260);
  ASSERT_EQ(add(lhba(), ipv4(198, 51, 100, 7), 3260, &portal), IMA_STATUS_SUCCESS);
  // Adding the address has already run one discovery, hence a good status before the first
  // rediscovery.
  EXPECT_EQ(discovery_status(), 2u);
  ASSERT_EQ(rediscover(), IMA_STATUS_SUCCESS);
  // A tag other than 0xFFFFFFFF means that the group exists: the rediscovery has logged in and
  // made a session.
  EXPECT_NE(host.tag(kLhba0 + "/Target0/Session0"), 0xFFFFFFFFu);
  ASSERT_EQ(rediscover(), IMA_STATUS_SUCCESS);
  EXPECT_EQ(host.tag(kLhba0 + "/Target0/Session1"), 0xFFFFFFFFu) << "a live session was logged in again";
  EXPECT_EQ(discovery_status(), 2u);
  // An LHBA id has no initiator below it: nothing to do.
  EXPECT_EQ(fn<IMA_STATUS(IMA_OID)>("IMA_VMW_Rediscover")(lhba()), IMA_STATUS_SUCCESS);

  // When the server does not answer the discovery fails; the call goes on
  // and only the discovery status tells.
  auto answering = fn<int(int)>("vexo_ima_test_sendtargets_reachable");
  ASSERT_EQ(answering(0), 0);
  EXPECT_EQ(rediscover(), IMA_STATUS_SUCCESS);
  EXPECT_EQ(discovery_status(), 3u);
  ASSERT_EQ(answering(1), 0);
  // The server answers again and the call succeeds, yet the status stays at 3: a later good run
  // does not clear an earlier failure.
  EXPECT_EQ(rediscover(), IMA_STATUS_SUCCESS);
  EXPECT_EQ(discovery_status(), 3u) << "a failure stays reported";

  // Without the initiator's actions the discovery fails the same way.
  fn<void(int)>("vexo_ima_test_standins")(0);
  if (fn<int(const char*)>("vexo_ima_test_library_binds")("do_DiscoverTargets")) GTEST_SKIP();
  EXPECT_EQ(rediscover(), IMA_STATUS_SUCCESS);
  EXPECT_EQ(discovery_status(), 3u);
  fn<void(int)>("vexo_ima_test_standins")(1);
}

}  // namespace
}  // namespace vexo::test
