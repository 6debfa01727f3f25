// The node, the physical and the logical HBAs through the stand-in host:
// records against the tree's values, every byte outside the named fields 0,
// guards intact.
#include <fstream>

#include "ima_fixture.h"
#include "swima/ima_records.h"

namespace vexo::test {
namespace {

class NodeAndHbas : public ImaTest {
 protected:
  // Reads a fixed-size text field up to its first zero unit or n units, whichever comes first.
  // Each unit is narrowed to one char, so the result is exact only for ASCII text.
  static std::string wide(const IMA_WCHAR* units, size_t n) {
    std::string s;
    for (size_t i = 0; i < n && units[i]; ++i) s += static_cast<char>(units[i]);
    return s;
  }
  void set(const std::string& path, const char* property, const char* value) {
    ASSERT_EQ(fn<int(const char*, const char*, const char*)>("vexo_ima_test_set_value")(path.c_str(), property, value),
              0);
  }
  // Bytes [from, to) are all 0.
  template <typename G>
  static bool zero(const G& g, size_t from, size_t to) {
    // The template keyword is needed because g has a dependent type; without it the < would be
    // parsed as less-than.
    for (size_t i = from; i < to; ++i)
      if (g.template at<uint8_t>(i) != 0) return false;
    return true;
  }
};

TEST_F(NodeAndHbas, NodePropertiesFromTheInitiatorName) {
  Guarded<IMA_NODE_PROPERTIES> node;
  // The id is the physical HBA's, but the name comes from the logical HBA below it, so the plugin
  // has to find the initiator itself.
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_NODE_PROPERTIES*)>("IMA_VMW_GetNodeProperties")(phba(), node.get()), 0u);
  EXPECT_TRUE(node.guards_intact());
  EXPECT_EQ(node.at<uint32_t>(0), 1u);
  EXPECT_EQ(node.at<uint32_t>(4), 0u);
  const std::string name = host.value(kLhba0 + "/InitiatoriSCSIName", "InitiatoriSCSIName");
  EXPECT_EQ(wide(node.get()->name, IMA_NODE_NAME_UNITS), name);
  // This word tells whether a name is present, so it must be 0 when the tree holds an empty one.
  EXPECT_EQ(node.at<uint32_t>(8), name.empty() ? 0u : 1u);
  // The word at 908 is tied to the one at 912 instead of to a fixed value, so the check holds
  // whether or not that field is filled.
  EXPECT_EQ(node.at<uint32_t>(908), node.at<uint32_t>(912) != 0 ? 1u : 0u);
  EXPECT_EQ(node.at<uint32_t>(1936), 1u);
  EXPECT_TRUE(zero(node, 1940, sizeof(IMA_NODE_PROPERTIES)));
  IMA_OID shared{};
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID*)>("IMA_GetSharedNodeOid")(&shared), 0u);
  EXPECT_EQ(shared.objectType, IMA_OBJECT_TYPE_NODE);
  EXPECT_EQ(path_of(shared), kLhba0 + "/InitiatoriSCSIName");
}

TEST_F(NodeAndHbas, NodeNameLimits) {
  auto set_name = fn<IMA_STATUS(IMA_OID, const IMA_WCHAR*)>("IMA_VMW_SetNodeName");
  auto set_alias = fn<IMA_STATUS(IMA_OID, const IMA_WCHAR*)>("IMA_VMW_SetNodeAlias");
  // 224 letters and the closing zero: one unit more than the 223 used further down, and too long
  // by count alone.
  std::vector<IMA_WCHAR> long_name(225, 'a');
  long_name[224] = 0;
  EXPECT_EQ(set_name(lhba(), long_name.data()), IMA_ERROR_NAME_TOO_LONG);
  const IMA_WCHAR empty[1] = {0};
  EXPECT_EQ(set_name(lhba(), empty), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(set_name(lhba(), nullptr), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(set_alias(lhba(), nullptr), IMA_ERROR_INVALID_PARAMETER);
  // 223 units of a three-byte character do not fit the property: refused,
  // never cut into another name.
  std::vector<IMA_WCHAR> wide_name(224, 0x20AC);
  wide_name[223] = 0;
  EXPECT_EQ(set_name(lhba(), wide_name.data()), IMA_ERROR_NAME_TOO_LONG);
  // A unit above 0x10FFFF is no character: an invalid parameter, however
  // short the text, and nothing is written.
  const IMA_WCHAR invalid[] = {'i', 'q', 'n', static_cast<IMA_WCHAR>(0x110000), 0};
  // Read before the two refused calls, so that the comparison after them shows the name unchanged.
  const std::string before = host.value(kLhba0 + "/InitiatoriSCSIName", "InitiatoriSCSIName");
  EXPECT_EQ(set_name(lhba(), invalid), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(set_alias(lhba(), invalid), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(host.value(kLhba0 + "/InitiatoriSCSIName", "InitiatoriSCSIName"), before);
  // A name that fits goes to the initiator's own handler and reads back.
  const IMA_WCHAR name[] = {'i', 'q', 'n', '.', 'x', 0};
  // Goes in through the physical HBA, while the refused calls used the logical one; both types
  // lead to the same initiator name.
  EXPECT_EQ(set_name(phba(), name), 0u);
  EXPECT_EQ(host.value(kLhba0 + "/InitiatoriSCSIName", "InitiatoriSCSIName"), "iqn.x");
}

TEST_F(NodeAndHbas, PhbaAndLnpListsNameEveryIscsiFunction) {
  const auto phbas = host.list("IMA_GetPhbaOidList");
  const auto lnps = host.list("IMA_GetLnpOidList");
  ASSERT_FALSE(phbas.empty());
  // Equal sizes are required before the loop, which uses one index for both lists.
  ASSERT_EQ(phbas.size(), lnps.size());
  for (size_t i = 0; i < phbas.size(); ++i) {
    EXPECT_EQ(phbas[i].objectType, IMA_OBJECT_TYPE_PHBA);
    EXPECT_EQ(lnps[i].objectType, IMA_OBJECT_TYPE_LNP);
    // The same sequence number means the same node: the two ids of a function differ in their
    // type, and both lists keep the same order.
    EXPECT_EQ(phbas[i].objectSequenceNumber, lnps[i].objectSequenceNumber);
  }
  EXPECT_EQ(path_of(phbas[0]), kFunction0);
}

TEST_F(NodeAndHbas, LhbaListsLeaveOutDisabledInitiators) {
  struct Case {
    const char* enabled;
    bool listed;
  };
  // Only the two spellings of "false" hide an initiator. An empty or unknown text such as "yes"
  // leaves it listed.
  for (const Case& c :
       {Case{"True", true}, Case{"yes", true}, Case{"", true}, Case{"false", false}, Case{"False", false}}) {
    set(kLhba0, "Enabled", c.enabled);
    bool found = false;
    // This list covers the whole host and may hold other functions' initiators, so the test
    // searches it for one path. The list below belongs to one function and can be checked by its
    // size.
    for (const IMA_OID& id : host.list("IMA_GetLhbaOidList")) found = found || path_of(id) == kLhba0;
    EXPECT_EQ(found, c.listed) << c.enabled;
    const auto own = host.list("IMA_VMW_GetLhbaOidList", phba());
    EXPECT_EQ(own.size(), c.listed ? 1u : 0u) << c.enabled;
  }
}

TEST_F(NodeAndHbas, PhbaPropertiesFromControllerAndFirstFunction) {
  const std::string controller = "Stoneweaver0";
  struct Case {
    const char* description;
    const char* plain;
    const char* extension;
  };
  // The part number is found anywhere in the description, as the first row shows with text on both
  // sides. Rvx24501 is the one row where the calls differ: the plain call reports N/A and the
  // extension Tarquel.
  const Case cases[] = {{"Adapter Rvx21402 dual port", "Stoneweavers 3", "Stoneweavers 3"},
                        {"Rvx20402", "Stoneweavers 2", "Stoneweavers 2"},
                        {"Rvx24402", "Tarquel", "Tarquel"},
                        {"Rvx24501 quad", "N/A", "Tarquel"},
                        {"other", "N/A", "N/A"}};
  for (const Case& c : cases) {
    set(controller, "Description", c.description);
    // Apart from the hardware version, both entry points must fill the record alike, so they share
    // all the checks below.
    for (bool extension : {false, true}) {
      Guarded<IMA_PHBA_PROPERTIES> p;
      const char* entry = extension ? "IMA_VMW_GetPhbaProperties" : "IMA_GetPhbaProperties";
      ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_PHBA_PROPERTIES*)>(entry)(phba(), p.get()), 0u) << entry;
      EXPECT_TRUE(p.guards_intact());
      EXPECT_EQ(wide(p.get()->hardwareVersion, 256), extension ? c.extension : c.plain) << c.description;
      EXPECT_EQ(wide(p.get()->description, 256), c.description);
      EXPECT_EQ(wide(p.get()->vendor, 64), host.value(controller, "Manufacturer"));
      EXPECT_EQ(wide(p.get()->model, 256), host.value(controller, "ModelNumber"));
      EXPECT_EQ(wide(p.get()->serialNumber, 64), host.value(controller, "SerialNumber"));
      EXPECT_EQ(wide(p.get()->firmwareVersion, 256), host.value(controller, "ActiveFirmwareVersion"));
      EXPECT_EQ(wide(p.get()->optionRomVersion, 256), host.value(controller, "BIOSVersion"));
      EXPECT_EQ(wide(p.get()->driverName, 256), host.value(kFunction0 + "/Driver", "DriverName"));
      EXPECT_EQ(wide(p.get()->asicVersion, 256), "");
      // The tree keeps numbers as text, so the word is turned into decimal text for the
      // comparison.
      EXPECT_EQ(std::to_string(p.at<uint32_t>(8712)), host.value(kFunction0, "MaxCDBLength"));
      // Word i lies at 8704 + 4 * i. Index 2 is therefore 8712, the CDB length already compared
      // with the tree, and the 0 in its place is skipped by the loop.
      const uint32_t words[] = {1, 1, 0, 0, 0, 1, 0, 1, 1};  // 8704 to 8736, 8712 aside
      for (size_t i = 0; i < 9; ++i)
        if (i != 2) {
          EXPECT_EQ(p.at<uint32_t>(8704 + 4 * i), words[i]) << 8704 + 4 * i;
        }
      EXPECT_TRUE(zero(p, 8740, 8760));
      // Five words from 8760 to 8776. With the zero ranges before and after them, the record is
      // covered from 8704 to its end.
      const uint32_t tail[] = {1, 1, 1, 1, 0};
      for (size_t i = 0; i < 5; ++i) EXPECT_EQ(p.at<uint32_t>(8760 + 4 * i), tail[i]);
      EXPECT_TRUE(zero(p, 8780, sizeof(IMA_PHBA_PROPERTIES)));
    }
  }
}

TEST_F(NodeAndHbas, PhbaStatusIsWorkingOnlyForThatWord) {
  auto status_of = fn<IMA_STATUS(IMA_OID, IMA_UINT*)>("IMA_GetPhbaStatus");
  // The match is exact and ignores neither case nor extra words: "working" passes as 0 here only
  // because the table says so, while "Not Working" gives 1 although it contains the word.
  for (auto [text, expected] : {std::pair{"Working", 0u}, {"working", 0u}, {"Not Working", 1u}, {"Failed", 1u}}) {
    set("Stoneweaver0", "FirmwareStatus", text);
    IMA_UINT status = 7;
    ASSERT_EQ(status_of(phba(), &status), 0u);
    EXPECT_EQ(status, expected) << text;
  }
}

TEST_F(NodeAndHbas, LhbaPropertiesWriteTheirWords) {
  set(kLhba0, "IfName", "vmhba33");
  Guarded<IMA_LHBA_PROPERTIES> plain, extension;
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_LHBA_PROPERTIES*)>("IMA_GetLhbaProperties")(lhba(), plain.get()), 0u);
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_LHBA_PROPERTIES*)>("IMA_VMW_GetLhbaProperties")(lhba(), extension.get()), 0u);
  // Both calls must agree on every byte checked up to 1068; they part only after that.
  for (auto* g : {&plain, &extension}) {
    EXPECT_TRUE(g->guards_intact());
    EXPECT_EQ(wide(g->get()->osDeviceName, 256), "vmhba33");
    EXPECT_TRUE(zero(*g, 1024, 1040));
    EXPECT_EQ(g->at<uint32_t>(1040), 1u);
    EXPECT_EQ(g->at<uint32_t>(1044), 1u);
    EXPECT_EQ(g->at<uint32_t>(1048), 1u);
    EXPECT_TRUE(zero(*g, 1052, 1064));
    EXPECT_EQ(g->at<uint32_t>(1064), 1u);
  }
  // The plain call clears the rest of the record, whereas the extension call leaves it as the
  // caller had it. A caller of the extension must not count on zeros there.
  EXPECT_TRUE(zero(plain, 1068, sizeof(IMA_LHBA_PROPERTIES)));
  EXPECT_TRUE(extension.untouched(1068, sizeof(IMA_LHBA_PROPERTIES))) << "the extension call writes up to 1068";
}

TEST_F(NodeAndHbas, PhbaDownloadChecksThenRunsTheUpdate) {
  auto download = fn<IMA_STATUS(IMA_OID, IMA_UINT, const IMA_WCHAR*)>("IMA_PhbaDownload");
  // Widens each char to one unit and adds the closing zero that the plugin needs to find the end
  // of the path.
  auto wide_path = [](const std::string& path) {
    std::vector<IMA_WCHAR> w(path.begin(), path.end());
    w.push_back(0);
    return w;
  };
  // This file is never created. The calls that use it must fail on the object type or on the
  // second argument.
  const auto missing = wide_path(root.path("/none.ufi"));
  EXPECT_EQ(download(phba(), 0, nullptr), IMA_ERROR_INVALID_PARAMETER);
  // The type error is distinct from the invalid parameter of the neighbouring calls, so it shows
  // which check refused the call.
  EXPECT_EQ(download(lhba(), 0, missing.data()), IMA_ERROR_INCORRECT_OBJECT_TYPE);
  EXPECT_EQ(download(phba(), 4, missing.data()), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(download(phba(), 3, missing.data()), IMA_ERROR_INVALID_PARAMETER);
  // An image the update refuses, then a small valid one.
  const std::string bad = root.path("/bad.ufi");
  {
    // The inner block closes the stream, which flushes the text to disk before the download opens
    // the file.
    std::ofstream out(bad);
    out << "not an image";
  }
  EXPECT_EQ(download(phba(), 0, wide_path(bad).data()), IMA_ERROR_INVALID_PARAMETER);
  const std::string good = root.path("/good.ufi");
  ASSERT_EQ(fn<int(const char*, const char*)>("vexo_ima_test_write_update_file")(good.c_str(), "10.6.120.0"), 0);
  EXPECT_EQ(download(phba(), 0, wide_path(good).data()), IMA_STATUS_SUCCESS);
}

}  // namespace
}  // namespace vexo::test
