// The iSCSI settings a client writes come back through a dump and its restore
// into a freshly started library on a fresh adapter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend/iscsi/iscsi_backend_fixture.h"

namespace vexo::test {
namespace {

const std::string kTcpip = "Stoneweaver0/iSCSIPhysicalHBA0/Network/TCPIPConfiguration";
const std::string kIpv6 = kTcpip + "/IPv6Configuration";

std::string dump_writable() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  save_node(&ROOT, out, PROP_WRITABLE);
  std::fclose(out);
  std::string s(text, size);
  std::free(text);
  return s;
}

u32 restore(std::string text) {
  FILE* in = fmemopen(text.data(), text.size(), "r");
  const u32 r = restore_hm(in);
  std::fclose(in);
  return r;
}

class RoundTrip : public IscsiBackendTest {
 protected:
  std::string_view fixture() const override { return "tarquel-iscsi"; }
};

TEST_F(RoundTrip, GatewaysComeBackAndNoneStaysNone) {
  const std::string untouched = dump_writable();
  ASSERT_EQ(set(kTcpip + "/DefaultGateway", "192.168.1.1"), 0u);
  ASSERT_EQ(set(kIpv6 + "/DefaultIPv6Gateway", "fe80::fe"), 0u);
  const std::string configured = dump_writable();
  for (const std::string& text : {untouched, configured}) {
    VEXO_exit();
    start(fixture());
    EXPECT_EQ(restore(text), 0u) << text;
    EXPECT_EQ(dump_writable(), text);
  }
  EXPECT_EQ(get(kTcpip + "/DefaultGateway"), "192.168.1.1");
  EXPECT_EQ(get(kIpv6 + "/DefaultIPv6Gateway"), "FE80:0000:0000:0000:0000:0000:0000:00FE");
  EXPECT_EQ(set(kIpv6 + "/DefaultIPv6Gateway", "0::0"), 1u) << "a gateway is not set away to none";
  EXPECT_EQ(last_code(), 17u);
}

}  // namespace
}  // namespace vexo::test
