// Login parameters and CHAP through the stand-in host: the initiator's
// defaults, ImmediateData and digests, the CHAP method table and the default
// CHAP settings of the installation.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "ima_fixture.h"
#include "swima/ima_records.h"

namespace vexo::test {
namespace {

// Each test starts with one static target and one discovery address, so the same call can be tried
// on the LHBA, on a target and on a discovery address.
class LoginAndChap : public ImaTest {
 protected:
  void SetUp() override {
    // The host must be running before the ids below can be built. A failed ASSERT in SetUp makes
    // gtest skip the test body.
    ImaTest::SetUp();
    ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_STATIC_DISCOVERY_TARGET, IMA_OID*)>("IMA_AddStaticDiscoveryTarget")(
                  lhba(), static_target("iqn.2026-12.example:disk1", ipv4(192, 0, 2, 10), 3260), &target_),
              0u);
    // This fixture sets up no server at the address; adding it must succeed all the same.
    ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_TARGET_ADDRESS, IMA_OID*)>("IMA_AddDiscoveryAddress")(
                  lhba(), target_address(ipv4(192, 0, 2, 20), 3260), &discovery_),
              0u);
  }
  void set(const std::string& path, const char* property, const char* value) {
    ASSERT_EQ(fn<int(const char*, const char*, const char*)>("vexo_ima_test_set_value")(path.c_str(), property, value),
              0);
  }
  // The last stand-in CHAP action: runs so far, its name and slots (the
  // engine hands a slot not given to the handler as "").
  int last_action(std::string& name, std::vector<std::string>& slots) {
    char n[64] = {};
    char params[6][256] = {};
    // Six slots in the order the CHAP action takes them: method, mutual name, mutual secret,
    // one-way name, one-way secret, level.
    const int runs = fn<int(char*, char(*)[256])>("vexo_ima_test_last_action")(n, params);
    name = n;
    slots.clear();
    for (auto& p : params) slots.push_back(p);
    return runs;
  }
  void write_defaults(const std::string& one_way_secret, const std::string& mutual_secret) {
    const std::string path = root.path("/scratch/Quorix/ima_chap_defaults.txt");
    std::ofstream out(path);
    // The names are fixed and only the secrets vary, since the tests turn on whether the two
    // secrets are there and differ.
    out << "DefaultCHAPName=host-default\nDefaultCHAPSecret=" << one_way_secret
        << "\nDefaultMutualCHAPName=mutual-default\nDefaultMutualCHAPSecret=" << mutual_secret << "\n";
    // Closing writes the buffered text out, so the plugin finds a complete file on its next call.
    out.close();
    // A new file gets its mode from the umask; the settings file is meant for its owner only.
    chmod(path.c_str(), 0600);
  }
  std::vector<IMA_AUTHMETHOD> in_use(const IMA_OID& oid) {
    IMA_UINT count = 0;
    // Filled with 9, which is neither None (0) nor CHAP (1), so an entry that was counted but not
    // written shows up.
    IMA_AUTHMETHOD list[2] = {9, 9};
    EXPECT_EQ(fn<IMA_STATUS(IMA_OID, IMA_UINT*, IMA_AUTHMETHOD*)>("IMA_VMW_GetInUseInitiatorLocalAuthMethods")(
                  oid, &count, list),
              0u);
    // The count comes from the plugin, so it is held to the two entries the array has.
    return std::vector<IMA_AUTHMETHOD>(list, list + (count > 2 ? 2 : count));
  }
  // The order of the list is the preference: {1} requires CHAP, {1, 0} prefers it over None and
  // {0} switches it off.
  IMA_STATUS set_methods(std::vector<IMA_AUTHMETHOD> methods) {
    return fn<IMA_STATUS(IMA_OID, IMA_UINT, const IMA_AUTHMETHOD*)>("IMA_SetInitiatorAuthMethods")(
        lhba(), static_cast<IMA_UINT>(methods.size()), methods.data());
  }
  std::string log_text() {
    std::ifstream in(root.path("/tmp/ima.log"));
    // The whole file is read anew on each call, so call it after the actions whose log lines
    // matter.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  const std::string kLoginAuth = kLhba0 + "/InitiatorLoginOptions/Authentication";
  IMA_OID target_{}, discovery_{};
};

TEST_F(LoginAndChap, NumericKeysAreTheInitiatorsDefaults) {
  // None of the three objects has a burst length of its own set here, so each must give the same
  // record.
  for (const IMA_OID& oid : {lhba(), target_, discovery_}) {
    Guarded<IMA_MIN_MAX_VALUE> v;
    ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_MIN_MAX_VALUE*)>("IMA_GetMaxBurstLengthProperties")(oid, v.get()), 0u);
    EXPECT_TRUE(v.guards_intact());
    EXPECT_EQ(v.at<uint32_t>(0), 1u);
    EXPECT_EQ(v.at<uint32_t>(4), 0u);
    EXPECT_EQ(v.at<uint32_t>(8), 262144u);
    // The four remaining words, up to the end of the 28 bytes checked, must be written as 0; the
    // sentinel would show if they were left out.
    for (size_t i = 12; i < 28; i += 4) EXPECT_EQ(v.at<uint32_t>(i), 0u);
  }
}

TEST_F(LoginAndChap, ImmediateDataAndDigestsPerObject) {
  const std::string target_options = kLhba0 + "/Target0/TargetLoginOptions";
  // The lower-case "no" must read as off too, so the comparison cannot depend on case. The default
  // stays 1 whatever the current value is.
  for (auto [text, current] : {std::pair{"No", 0u}, {"Yes", 1u}, {"no", 0u}}) {
    // Into the target's saved line, which every read of the value reloads.
    ASSERT_EQ(fn<int(const char*, const char*, const char*)>("vexo_ima_test_save_value")(target_options.c_str(),
                                                                                         "ImmediateData", text),
              0);
    Guarded<IMA_BOOL_VALUE> v;
    ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_BOOL_VALUE*)>("IMA_GetImmediateDataProperties")(target_, v.get()), 0u);
    EXPECT_EQ(v.at<uint32_t>(0), 1u);
    EXPECT_EQ(v.at<uint32_t>(4), 1u) << "settable";
    EXPECT_EQ(v.at<uint32_t>(8), current) << text;
    EXPECT_EQ(v.at<uint32_t>(12), 1u) << "default";
  }
  auto get_header = fn<IMA_STATUS(IMA_OID, IMA_UINT*, IMA_UINT*)>("IMA_VMW_GetHeaderDigest");
  auto set_address_header = fn<IMA_STATUS(IMA_OID, IMA_UINT, const IMA_UINT*)>("IMA_VMW_SetHeaderDigest");
  // CRC32C first prefers the digest; None first prohibits it.
  const std::string portal_options = kLhba0 + "/Discovery/SendTargetPortal0/SendTargetPortalLoginOptions";
  // Setting and reading are not mirror images: the single choice 1 is stored as "Preferred" and
  // reads back as two algorithms with 1 first, since None stays allowed. Choice 0 is stored as
  // "Prohibited" and reads back alone.
  for (auto [first, count, param] : {std::tuple{1u, 2u, "Preferred"}, {0u, 1u, "Prohibited"}}) {
    const IMA_UINT chosen[1] = {first};
    ASSERT_EQ(set_address_header(discovery_, 1, chosen), 0u);
    EXPECT_EQ(host.value(portal_options, "HeaderParam"), param);
    // Filled with 7 so that an entry the getter leaves alone cannot pass for algorithm 0 or 1.
    IMA_UINT n = 0, algorithms[2] = {7, 7};
    ASSERT_EQ(get_header(discovery_, &n, algorithms), 0u);
    EXPECT_EQ(n, count);
    EXPECT_EQ(algorithms[0], count == 2 ? 1u : 0u);
  }
  const IMA_UINT crc[1] = {1};
  auto set_header = fn<IMA_STATUS(IMA_OID, IMA_UINT, const IMA_UINT*)>("IMA_SetHeaderDigestValues");
  // The two setters differ in the objects they take: this one refuses a discovery address by its
  // type, while set_address_header accepted the same id above.
  EXPECT_EQ(set_header(discovery_, 1, crc), IMA_ERROR_INCORRECT_OBJECT_TYPE);
  EXPECT_EQ(set_header(lhba(), 0, crc), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(set_address_header(discovery_, 0, crc), IMA_ERROR_INVALID_PARAMETER);
  // A flag must be 0 or 1; 2 is refused and not read as true.
  EXPECT_EQ(fn<IMA_STATUS(IMA_OID, IMA_BOOL)>("IMA_SetImmediateData")(discovery_, 2), IMA_ERROR_INVALID_PARAMETER);
}

// Follows the initiator through None, required CHAP, preferred CHAP, a discouraged state put in by
// hand, and back to None. Each step builds on the one before, so their order cannot change.
TEST_F(LoginAndChap, MethodTable) {
  std::string name;
  std::vector<std::string> slots;
  EXPECT_EQ(in_use(lhba()), (std::vector<IMA_AUTHMETHOD>{0}));
  // Malformed lists are refused before anything runs.
  const int before = last_action(name, slots);
  // In turn: a method named twice, a repeat within a longer list, an unknown method, and no method
  // at all.
  for (const auto& bad : {std::vector<IMA_AUTHMETHOD>{1, 1}, {0, 0, 1}, {2}, {}})
    EXPECT_EQ(set_methods(bad), IMA_ERROR_INVALID_PARAMETER);
  // Without default settings CHAP cannot be switched on from None.
  EXPECT_EQ(set_methods({1}), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(last_action(name, slots), before);
  // [0] on None: nothing to do.
  EXPECT_EQ(set_methods({0}), 0u);
  EXPECT_EQ(last_action(name, slots), before);

  write_defaults("OneWaySecret01", "MutualSecret02");
  ASSERT_EQ(set_methods({1}), 0u);
  // Exactly one action: the change must not be made in two steps.
  ASSERT_EQ(last_action(name, slots), before + 1);
  EXPECT_EQ(name, "ConfigureCHAP");
  // One-way CHAP leaves both mutual slots empty, although the settings file holds a mutual pair as
  // well.
  EXPECT_EQ(slots, (std::vector<std::string>{"One-Way CHAP", "", "", "host-default", "OneWaySecret01", "Required"}));
  EXPECT_EQ(in_use(lhba()), (std::vector<IMA_AUTHMETHOD>{1}));
  // [1, 0] keeps the pair and prefers CHAP; Discouraged reads back [0, 1].
  ASSERT_EQ(set_methods({1, 0}), 0u);
  EXPECT_EQ(host.value(kLoginAuth, "CHAPParam"), "Preferred");
  // The pair set by the previous call must survive a change of level.
  EXPECT_EQ(host.value(kLoginAuth, "TargetSecret"), "OneWaySecret01");
  // Into the initiator's saved line, which every read of its values reloads.
  ASSERT_EQ(fn<int(const char*, const char*, const char*)>("vexo_ima_test_save_value")(kLoginAuth.c_str(), "CHAPParam",
                                                                                      "Discouraged"),
            0);
  EXPECT_EQ(in_use(lhba()), (std::vector<IMA_AUTHMETHOD>{0, 1}));
  // [0] on one-way CHAP switches it off.
  ASSERT_EQ(set_methods({0}), 0u);
  // Called for the name alone; the run count is not needed here.
  last_action(name, slots);
  EXPECT_EQ(name, "DeleteCHAP");
  EXPECT_EQ(host.value(kLoginAuth, "AuthenticationMethod"), "None");
}

// Mutual CHAP needs both default pairs, and their secrets must differ. The refusals come first, so
// the accepted call starts from a target without CHAP.
TEST_F(LoginAndChap, MutualCHAPTakesTwoDistinctDefaults) {
  auto mutual = fn<IMA_STATUS(IMA_OID, IMA_AUTHMETHOD, IMA_BOOL)>("IMA_SetMutualLocalAuth");
  EXPECT_EQ(mutual(target_, 1, 1), IMA_ERROR_INVALID_PARAMETER) << "no settings";
  write_defaults("SameSecret0001", "SameSecret0001");
  EXPECT_EQ(mutual(target_, 1, 1), IMA_ERROR_INVALID_PARAMETER) << "one secret for both directions";
  write_defaults("OneWaySecret01", "MutualSecret02");
  // Good settings are in place now, so the method alone is the reason: None cannot be switched on
  // as mutual.
  EXPECT_EQ(mutual(target_, 0, 1), IMA_ERROR_INVALID_PARAMETER);
  ASSERT_EQ(mutual(target_, 1, 1), 0u);
  std::string name;
  std::vector<std::string> slots;
  last_action(name, slots);
  // Same slot order as for one-way CHAP, now with the mutual pair filled in. The last slot, the
  // level, is empty because this call takes none.
  EXPECT_EQ(slots, (std::vector<std::string>{"Mutual CHAP", "mutual-default", "MutualSecret02", "host-default",
                                             "OneWaySecret01", ""}));
  const std::string auth = kLhba0 + "/Target0/TargetLoginOptions/Authentication";
  EXPECT_EQ(host.value(auth, "AuthenticationMethod"), "Mutual CHAP");
  // No level given: the CHAP configuration keeps "Prohibited", in the tree
  // and in the target's saved line.
  EXPECT_EQ(host.value(auth, "CHAPParam"), "Prohibited");
  std::ifstream saved(root.path("/scratch/Quorix/savetgt.txt"));
  const std::string lines((std::istreambuf_iterator<char>(saved)), {});
  // The commas at both ends make the search match whole fields, so a cut or shifted value in the
  // saved line is not found.
  EXPECT_NE(lines.find(",Mutual CHAP,mutual-default,MutualSecret02,host-default,OneWaySecret01,Static,Prohibited,"),
            std::string::npos)
      << "the saved line";

  // The getters hand the pairs to the host, whole; the log never sees them.
  Guarded<IMA_INITIATOR_AUTHPARMS> parms;
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_AUTHMETHOD, IMA_INITIATOR_AUTHPARMS*)>("IMA_GetMutualLocalAuthParms")(
                target_, 1, parms.get()),
            0u);
  EXPECT_TRUE(parms.guards_intact());
  EXPECT_STREQ(reinterpret_cast<const char*>(parms.get()->name), "mutual-default");
  // The length fields must agree with the texts beside them: the name and the secret have 14
  // characters each.
  EXPECT_EQ(parms.at<uint32_t>(516), 14u);
  EXPECT_STREQ(reinterpret_cast<const char*>(parms.get()->challengeSecret), "MutualSecret02");
  EXPECT_EQ(parms.at<uint32_t>(784), 14u);
  EXPECT_EQ(parms.at<uint32_t>(0), 3u);
  Guarded<IMA_INITIATOR_AUTHPARMS> one_way;
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_AUTHMETHOD, IMA_INITIATOR_AUTHPARMS*)>("IMA_GetInitiatorAuthParms")(
                target_, 1, one_way.get()),
            0u);
  // The one-way getter succeeds on this target but hands over an empty record. Since the record
  // was filled with 0xA5 before, each 0 was written by the plugin. ASSERT stops at the first wrong
  // byte instead of reporting hundreds.
  for (size_t i = 0; i < sizeof(IMA_INITIATOR_AUTHPARMS); ++i) ASSERT_EQ(one_way.at<uint8_t>(i), 0u) << i;
  // Read only now, after the setters and getters have run, so that lines from both are covered.
  const std::string log = log_text();
  // The third secret belongs to the settings that were refused; a refusal must not log it either.
  for (const char* secret : {"OneWaySecret01", "MutualSecret02", "SameSecret0001"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(LoginAndChap, ShortMutualSecretIsRefusedWithoutAnAction) {
  IMA_INITIATOR_AUTHPARMS parms{};
  std::memcpy(parms.name, "mutual", 6);
  // Eleven characters, one fewer than in the second attempt below. The zeroed record supplies the
  // terminators.
  std::memcpy(parms.challengeSecret, "Secret01234", 11);
  std::string name;
  std::vector<std::string> slots;
  const int before = last_action(name, slots);
  EXPECT_EQ(fn<IMA_STATUS(IMA_OID, IMA_AUTHMETHOD, const IMA_INITIATOR_AUTHPARMS*)>("IMA_AddLhbaMutualAuthParms")(
                lhba(), 1, &parms),
            IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(last_action(name, slots), before);
  // A name that fills its field without an end is refused, not cut.
  std::memset(parms.name, 'n', sizeof parms.name);
  // Now twelve characters, so the secret's length is no longer a reason and the unterminated name
  // has to be.
  std::memcpy(parms.challengeSecret, "Secret012345", 12);
  EXPECT_EQ(fn<IMA_STATUS(IMA_OID, IMA_AUTHMETHOD, const IMA_INITIATOR_AUTHPARMS*, IMA_BOOL)>(
                "IMA_SetInitiatorLocalAuthParms")(discovery_, 1, &parms, 1),
            IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(last_action(name, slots), before);
  // enable 0 on a discovery address switches its CHAP off.
  EXPECT_EQ(fn<IMA_STATUS(IMA_OID, IMA_AUTHMETHOD, const IMA_INITIATOR_AUTHPARMS*, IMA_BOOL)>(
                "IMA_SetInitiatorLocalAuthParms")(discovery_, 1, &parms, 0),
            0u);
  last_action(name, slots);
  EXPECT_EQ(name, "DeleteCHAP");
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

// The default CHAP settings' file: the plugin's own, owner only, never read
// through a link.
class ChapDefaultsFile : public ImaTest {
 protected:
  // Left empty so that each test can put its file or link in place first and then call start()
  // itself; otherwise the plugin would start before the file exists.
  void SetUp() override {}
  std::string path() { return root.path("/scratch/Quorix/ima_chap_defaults.txt"); }
  void write(const std::string& file, mode_t mode) {
    // The plugin has not run yet, so the folder may not exist in the fresh root.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // mode is changed.
    std::ofstream(file) << "DefaultCHAPName=host-default\nDefaultCHAPSecret=OneWaySecret01\n"
                           "DefaultMutualCHAPName=mutual-default\nDefaultMutualCHAPSecret=MutualSecret02\n";
    chmod(file.c_str(), mode);
  }
  // Tells whether the default settings were accepted: without them, switching CHAP on from None is
  // refused, as the method table test shows.
  IMA_STATUS chap_on() {
    const IMA_AUTHMETHOD required[1] = {1};
    return fn<IMA_STATUS(IMA_OID, IMA_UINT, const IMA_AUTHMETHOD*)>("IMA_SetInitiatorAuthMethods")(lhba(), 1, required);
  }
};

TEST_F(ChapDefaultsFile, StartUpKeepsItOwnerOnly) {
  // Readable by group and others on purpose, so the check after the start sees a change and not
  // the mode it began with.
  write(path(), 0644);
  start();
  struct stat st {};
  ASSERT_EQ(stat(path().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Tightening the mode must not cost the content: the settings are still read and used.
  EXPECT_EQ(chap_on(), 0u);
}

TEST_F(ChapDefaultsFile, ALinkIsNotFollowed) {
  const std::string real = root.path("/scratch/elsewhere.txt");
  // The file behind the link has the right content and the right mode, so being reached through a
  // link is the only thing left to refuse.
  write(real, 0600);
  std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
  std::filesystem::create_symlink(real, path());
  start();
  // The same answer as with no settings file at all.
  EXPECT_EQ(chap_on(), IMA_ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace vexo::test
