// The calls the plugin does not support check their arguments and their id
// first; the capability queries answer fixed values.
#include <functional>

#include "ima_fixture.h"

namespace vexo::test {
namespace {

using Unsupported = ImaTest;

// Pins the order in which unsupported calls refuse: first a bad argument, then a wrong or unknown
// id, and only then the answer that the call is not supported. Cases often carry two faults at
// once, so the status shows which check came first; InitialR2T with value 2 on a PHBA, for
// example, must report the value and not the type. The getter tests add that a record is cleared
// before the id is checked, and that nothing outside it is written.
TEST_F(Unsupported, ArgumentsThenIdThenNotSupported) {
  auto bool_call = [&](const char* name) { return fn<IMA_STATUS(IMA_OID, IMA_BOOL)>(name); };
  auto uint_call = [&](const char* name) { return fn<IMA_STATUS(IMA_OID, IMA_UINT)>(name); };
  auto isns = fn<IMA_STATUS(IMA_OID, IMA_BOOL, IMA_ISNS_DISCOVERY_METHOD, const IMA_HOST_ID*)>("IMA_SetIsnsDiscovery");
  const IMA_OID target_like = id(IMA_OBJECT_TYPE_TARGET, kLhba0);  // a target id naming no portal
  // The calls differ in their signatures, so each is wrapped in a std::function and runs only in
  // the loop at the end.
  const struct {
    const char* what;
    std::function<IMA_STATUS()> call;
    IMA_STATUS expected;
  } cases[] = {
      {"InitialR2T 2, wrong type", [&] { return bool_call("IMA_SetInitialR2T")(phba(), 2); },
       IMA_ERROR_INVALID_PARAMETER},
      {"InitialR2T 1, PHBA", [&] { return bool_call("IMA_SetInitialR2T")(phba(), 1); },
       IMA_ERROR_INCORRECT_OBJECT_TYPE},
      {"InitialR2T 1, LHBA", [&] { return bool_call("IMA_SetInitialR2T")(lhba(), 1); }, IMA_ERROR_NOT_SUPPORTED},
      {"DataPduInOrder, target naming no portal", [&] { return bool_call("IMA_SetDataPduInOrder")(target_like, 0); },
       IMA_ERROR_OBJECT_NOT_FOUND},
      {"MaxBurstLength, LHBA", [&] { return uint_call("IMA_SetMaxBurstLength")(lhba(), 4096); },
       IMA_ERROR_NOT_SUPPORTED},
      {"MaxConnections, PNP", [&] { return uint_call("IMA_SetMaxConnections")(pnp(), 1); },
       IMA_ERROR_INCORRECT_OBJECT_TYPE},
      {"SetMtu, PHBA", [&] { return uint_call("IMA_VMW_SetMtu")(phba(), 9000); }, IMA_ERROR_NOT_SUPPORTED},
      {"SetMtu, LHBA", [&] { return uint_call("IMA_VMW_SetMtu")(lhba(), 9000); }, IMA_ERROR_INCORRECT_OBJECT_TYPE},
      {"StaticDiscovery, PHBA", [&] { return bool_call("IMA_SetStaticDiscovery")(phba(), 1); },
       IMA_ERROR_NOT_SUPPORTED},
      {"IsnsDiscovery method 3", [&] { return isns(lhba(), 1, 3, nullptr); }, IMA_ERROR_INVALID_PARAMETER},
      {"IsnsDiscovery enable 2", [&] { return isns(lhba(), 2, 0, nullptr); }, IMA_ERROR_INVALID_PARAMETER},
      {"IsnsDiscovery", [&] { return isns(lhba(), 1, 2, nullptr); }, IMA_ERROR_NOT_SUPPORTED},
      {"PersistHbaParameters, any id",
       [&] {
         // An all-zero id names no object, yet the status is the same as for a good one: this call
         // does not look at its id.
         return fn<IMA_STATUS(IMA_OID)>("IMA_PersistHbaParameters")({0, 0, 0});
       },
       IMA_ERROR_NOT_SUPPORTED},
  };
  // EXPECT lets the remaining cases run after a failure, and the text tells which case it was.
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
}

TEST_F(Unsupported, MarkerGettersClearTheirRecordOnly) {
  for (const char* name : {"IMA_GetOFMarkIntProperties", "IMA_GetIFMarkIntProperties", "IMA_GetOFMarkerProperties",
                           "IMA_GetIFMarkerProperties"}) {
    auto get = fn<IMA_STATUS(IMA_OID, IMA_MARKER_PROPERTIES*)>(name);
    EXPECT_EQ(get(lhba(), nullptr), IMA_ERROR_INVALID_PARAMETER) << name;
    Guarded<IMA_MARKER_PROPERTIES> props;
    // The type is refused, but the 16 bytes of the record must be zero already, since clearing
    // comes before the id check.
    EXPECT_EQ(get(phba(), props.get()), IMA_ERROR_INCORRECT_OBJECT_TYPE) << name;
    EXPECT_EQ(props.at<uint64_t>(0) | props.at<uint64_t>(8), 0u) << name;
    EXPECT_TRUE(props.guards_intact()) << name;
  }
}

TEST_F(Unsupported, ReportLunsChecksEveryPointerAndTheLength) {
  auto report =
      fn<IMA_STATUS(IMA_OID, IMA_BOOL, IMA_BYTE, IMA_BYTE*, IMA_UINT*, IMA_BYTE*, IMA_UINT*)>("IMA_LuReportLuns");
  IMA_BYTE out[64], sense[32];
  IMA_UINT out_length = sizeof out, empty = 0, sense_length = sizeof sense;
  // Each of these calls breaks one argument and also passes an LHBA id, which is the wrong type
  // here. Getting the parameter error shows that arguments are checked before the id.
  EXPECT_EQ(report(lhba(), 0, 0, nullptr, &out_length, sense, &sense_length), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(report(lhba(), 0, 0, out, nullptr, sense, &sense_length), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(report(lhba(), 0, 0, out, &out_length, nullptr, &sense_length), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(report(lhba(), 2, 0, out, &out_length, sense, &sense_length), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(report(lhba(), 0, 0, out, &empty, sense, &sense_length), IMA_ERROR_INVALID_PARAMETER);
  // With every argument good, the LHBA id is reached and refused at last.
  EXPECT_EQ(report(lhba(), 0, 0, out, &out_length, sense, &sense_length), IMA_ERROR_INCORRECT_OBJECT_TYPE);
}

TEST_F(Unsupported, CapabilityQueriesAnswerFixedValues) {
  auto digest = fn<IMA_STATUS(IMA_OID, IMA_DIGEST_PROPERTIES*)>("IMA_GetDigestProperties");
  Guarded<IMA_DIGEST_PROPERTIES> d;
  EXPECT_EQ(digest(lhba(), nullptr), IMA_ERROR_INVALID_PARAMETER);
  ASSERT_EQ(digest(lhba(), d.get()), IMA_STATUS_SUCCESS);
  EXPECT_EQ(d.at<uint32_t>(0), 1u);
  EXPECT_EQ(d.at<uint32_t>(4), 1u);
  EXPECT_TRUE(d.guards_intact());
  // A fresh record is needed because d already holds the values of the successful call.
  Guarded<IMA_DIGEST_PROPERTIES> refused;
  EXPECT_EQ(digest(phba(), refused.get()), IMA_ERROR_INCORRECT_OBJECT_TYPE);
  EXPECT_EQ(refused.at<uint64_t>(0), 0u) << "cleared before the id check";

  auto arp = fn<IMA_STATUS(IMA_OID, IMA_VMW_ARP_REDIRECT_PROPERTIES*)>("IMA_VMW_GetArpRedirectProperties");
  Guarded<IMA_VMW_ARP_REDIRECT_PROPERTIES> a;
  // Unlike the digest query, this one takes a PHBA id.
  ASSERT_EQ(arp(phba(), a.get()), IMA_STATUS_SUCCESS);
  EXPECT_EQ(a.at<uint32_t>(0), 1u);
  // The rest of the 16-byte record must be zero; one OR covers the word at 4 and the eight bytes
  // at 8.
  EXPECT_EQ(a.at<uint32_t>(4) | a.at<uint64_t>(8), 0u);
  EXPECT_TRUE(a.guards_intact());

  auto plugin = fn<IMA_STATUS(IMA_OID, IMA_PLUGIN_PROPERTIES*)>("IMA_GetPluginProperties");
  // Plain bytes take the place of the record, because the call must refuse without writing: unlike
  // the getters above, it does not even clear its output.
  Guarded<unsigned char, 64> p;
  // The null pointer is reported as an invalid parameter even though a good pointer would only get
  // the answer that the call is not supported.
  EXPECT_EQ(plugin({IMA_OBJECT_TYPE_PLUGIN, kOwner, 0}, nullptr), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(plugin({IMA_OBJECT_TYPE_PLUGIN, kOwner, 0}, reinterpret_cast<IMA_PLUGIN_PROPERTIES*>(p.get())),
            IMA_ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(p.untouched(0, 64));
}

}  // namespace
}  // namespace vexo::test
