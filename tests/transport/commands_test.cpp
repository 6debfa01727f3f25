// Every firmware command wrapper, sent against the simulator: what reaches the
// driver must be what the command table of the firmware interface says
// (opcode, subsystem, payload length, header version, PF number, path).
#include "transport/commands.h"

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "transport/mailbox.h"
#include "transport_fixture.h"

namespace vexo::test {
namespace {

// name, subsystem, opcode, payload bytes (L: the length argument, F: the
// record's count at byte 8 + 20), header version, path (A the protocol
// argument, C the controller's path, I iSCSI, N NIC).
constexpr const char* kExpected = R"(
ioctl_get_mac 1 1 L 0 A
ioctl_get_mac_query 1 1 72 0 A
ioctl_set_mac 1 2 12 0 N
ioctl_get_NIC_link_params 1 5 12 0 A
ioctl_get_link_status_v1 1 5 12 1 A
ioctl_get_flash_component_details 1 6 24 0 A
ioctl_erase_ROM 1 7 20 0 A
ioctl_upgrade_flash 1 7 32788 0 A
ioctl_qos_get 1 27 32 0 A
ioctl_qos_set 1 28 36 0 A
ioctl_fetch_controller_attribs 1 32 540 0 A
ioctl_common_get_flow_control 1 37 4 0 A
ioctl_enable_disable_domains 1 43 4 0 I
ioctl_get_domain 1 44 4 0 I
ioctl_set_port_speed 1 57 8 1 A
ioctl_get_fw_config 1 58 156 0 A
ioctl_set_port_state 1 62 4 0 A
ioctl_velkor_set_port_state 1 62 4 1 A
ioctl_get_vnic_function_stats 1 64 24 0 A
ioctl_get_boot_config 1 66 8 0 A
ioctl_set_boot_config 1 67 8 0 A
ioctl_clear_fat 1 68 20 0 C
ioctl_retrieve_fat 1 68 F 0 C
ioctl_set_beacon_state 1 69 4 0 A
ioctl_get_beacon_state 1 70 4 0 A
ioctl_get_port_state 1 71 4 0 A
ioctl_velkor_get_port_state 1 71 4 1 A
ioctl_read_pci_conf 1 72 264 0 A
ioctl_read_trans_recv 1 73 264 0 A
ioctl_velkor_read_trans_recv 1 73 264 0 A
ioctl_get_oem_params 1 76 44 0 C
ioctl_get_port_name 1 77 4 0 A
ioctl_get_port_name_v1 1 77 4 1 A
ioctl_get_config_sign 1 78 132 0 I
ioctl_set_config_sign 1 79 132 0 I
ioctl_get_sw_conf 1 81 L 0 C
ioctl_get_sw_conf_V1 1 81 L 1 A
ioctl_set_sw_conf 1 82 L 0 C
ioctl_set_sw_conf_V1 1 82 L 1 A
ioctl_get_pci_func_mapping 1 83 68 0 A
ioctl_get_reset_needed 1 84 4 0 C
ioctl_get_ncsi_attributes 1 86 72 0 C
ioctl_set_ncsi_attributes 1 87 32 0 C
ioctl_start_management_service 1 88 0 0 A
ioctl_get_velkor_vpd_data 1 91 L 1 A
ioctl_get_vpd_data 1 91 L 0 A
ioctl_get_ari_settings 1 94 4 0 A
ioctl_set_ari_settings 1 95 4 0 A
ioctl_get_phy_details 1 102 24 0 A
ioctl_get_opg_params 1 108 L 0 A
ioctl_get_available_personalities 1 113 512 0 A
ioctl_get_configured_personality 1 114 L 0 A
ioctl_get_vnic_function_name 1 120 92 0 A
ioctl_get_cnt_additional_attribs 1 121 612 0 A
ioctl_get_capabilities 1 123 12 0 C
ioctl_set_switch_type 1 124 8 0 C
ioctl_get_extfat_capabilites 1 125 L 0 C
ioctl_set_extfat_capabilites 1 126 L 0 C
ioctl_configure_extfat_snapshot 1 127 4 0 C
ioctl_retrieve_extfat_snapshot 1 128 L 0 C
ioctl_read_extfat_string_table 1 130 L 0 C
ioctl_set_tx_throttel 1 132 4 0 A
ioctl_get_tx_throttel 1 133 4 0 A
ioctl_get_link_speed 1 134 4 0 A
ioctl_get_mac_list 1 147 532 0 A
ioctl_get_macaddress_list 1 147 532 0 A
ioctl_get_hsw_config 1 152 16 0 N
ioctl_set_hsw_config 1 153 20 0 N
ioctl_get_profile_cap 1 161 L 1 C
ioctl_get_common_profile_config 1 164 L 0 C
ioctl_get_profile_config 1 164 L 1 A
ioctl_set_common_profile_config 1 165 L 0 C
ioctl_set_profile_config 1 165 L 1 A
ioctl_get_profile_list 1 166 L 0 C
ioctl_get_active_profile 1 167 4 0 C
ioctl_set_active_profile 1 168 4 0 C
ioctl_set_factory_profile_config 1 169 4 0 A
ioctl_set_factory_profile_config_v1 1 169 4 1 A
ioctl_common_read_object_v1 1 171 L 1 A
ioctl_common_read_object_version1 1 171 L 1 A
ioctl_common_write_object_v1 1 172 L 1 A
ioctl_common_write_object_version1 1 172 L 1 A
ioctl_get_link_reconfig 1 201 L 0 C
ioctl_set_link_reconfig 1 202 4 0 C
ioctl_mgmt_flow_control 1 205 8 0 N
ioctl_ping 2 6 24 0 I
ioctl_get_NIC_params 2 7 L 0 I
ioctl_Fetch_ARP_Table 2 8 L 0 I
ioctl_Save_Arp_Table 2 9 48 0 I
ioctl_Fetch_Route_Table 2 10 L 0 I
ioctl_Save_Route_Table 2 11 72 0 I
ioctl_set_vlan_params 2 14 8 0 I
ioctl_config_dhcp 2 17 16 0 I
ioctl_release_dhcp 2 18 8 0 I
ioctl_fetch_ip_entry 2 21 L 0 I
ioctl_modify_ip_entry 2 21 L 0 I
ioctl_get_default_gateway 2 22 24 0 I
ioctl_set_default_gateway 2 23 28 0 I
ioctl_get_all_if_id 2 24 L 0 I
ioctl_get_if_info_params 2 25 L 0 I
ioctl_get_if_info_params_v1 2 25 L 1 I
ioctl_get_discoveryparams 2 28 888 0 I
ioctl_set_discoveryparams 2 29 888 0 I
ioctl_get_node_params 2 30 760 0 I
ioctl_clear_event_log 2 62 16 0 C
ioctl_get_eventlog_entries 2 63 L 0 C
ioctl_get_eventlogbuffersize 2 63 72 0 C
ioctl_fetch_initiator_name_params 6 6 260 0 I
ioctl_save_initiator_name_params 6 7 260 0 I
ioctl_get_a_session 6 14 L 0 I
ioctl_get_a_session_size 6 14 1164 0 I
ioctl_get_session_conf 6 16 L 0 I
ioctl_get_sessionconfig_size 6 16 276 0 I
ioctl_set_session_conf 6 17 280 0 I
ioctl_login_target 6 23 1420 0 I
ioctl_logout_target 6 24 4 0 I
ioctl_get_persistentlogins 6 25 900 0 I
ioctl_add_persistent_target 6 27 1420 0 I
ioctl_del_persistent_target 6 28 480 0 I
ioctl_get_activesessionid 6 29 L 0 I
ioctl_get_activesessionidbuffersize 6 29 12 0 I
ioctl_get_all_tgt_id 6 30 L 0 I
ioctl_get_all_tgt_id_buffer_size 6 30 12 0 I
ioctl_get_a_target 6 32 L 0 I
ioctl_get_a_target_size 6 32 816 0 I
ioctl_get_sendtargetsresponsesize 6 33 264 0 I
ioctl_sendtargets 6 33 L 0 I
ioctl_sendtargets_info 6 34 L 0 I
ioctl_get_intr_inst_params 6 46 264 0 I
ioctl_get_login_params 6 47 520 0 I
ioctl_get_SsnAttr_params 6 48 L 0 I
ioctl_get_SsnAttr_params_size 6 48 1284 0 I
ioctl_get_boot_target_params 6 52 8 0 I
ioctl_set_boot_target_params 6 53 528 0 I
ioctl_scsi_passthru 6 59 L 0 I
ioctl_get_plogintgtid 6 60 L 0 I
ioctl_get_plogintgtidbuffersize 6 60 40 0 I
ioctl_get_pcie_info 6 62 4 0 I
ioctl_ddr_dma_test 11 17 8208 0 C
ioctl_loop_back_test 11 18 28 0 A
ioctl_set_loopbackmode 11 19 4 0 A
ioctl_get_loopbackmode 11 20 4 0 A
ioctl_get_coredump_props 11 21 20 0 A
ioctl_get_coredump_comp_props 11 22 8 0 A
ioctl_get_coredump_seg_props 11 23 16 0 A
ioctl_get_coredump_seg 11 24 L 0 A
ioctl_get_lldp_params 15 1 1576 0 A
ioctl_set_lldp_params 15 2 8 0 A
ioctl_get_lldp_stats 15 3 48 0 A
ioctl_get_dcbx_cfg_params 16 1 312 0 A
ioctl_get_dcbx_cfg_params_v1 16 1 368 1 A
ioctl_set_dcbx_cfg_params 16 2 312 0 A
ioctl_set_dcbx_cfg_params_v1 16 2 368 1 A
ioctl_get_dcbx_mib_params 16 3 108 0 A
ioctl_velkor_get_dcbx_mib_params 16 3 60 0 A
ioctl_get_dcbx_mode 16 4 4 0 A
ioctl_set_dcbx_mode 16 5 4 0 A
ioctl_get_baseT_stats 18 8 84 0 A
ioctl_get_baseT_stats_v1 18 8 112 1 A
ioctl_run_selftest 18 9 555 0 A
ioctl_set_nvp_value 18 10 8 0 A
ioctl_run_tdr_test 18 11 24 0 A
ioctl_get_nvp_value 18 12 4 0 A
ioctl_ffv_params 19 2 36 0 C
ioctl_read_fruvpd_data 19 3 L 0 A
ioctl_get_oem_exec_cfg 21 4 48 0 N
ioctl_set_oem_exec_cfg 21 4 48 0 N
)";

// The arguments every call shares. kDomain and kPort are read back from the command header for
// each row, so changing either needs no edit in the table. They are namespace-scope constants,
// which is what lets the lambdas below use them with no capture and still convert to a plain
// function pointer.
constexpr u32 kIndex = 1;
constexpr u8 kDomain = 3;
constexpr u8 kPort = 1;
constexpr u32 kProtocol = 2;    // path A goes to the NIC node
constexpr i32 kController = 0;  // whose path is iSCSI
// Passed to every wrapper that takes a length argument, and also the payload size that the rows
// marked L expect: an L row must arrive with exactly 100 bytes.
constexpr u16 kLength = 100;
// Only the PfA shape passes this one. The header is expected to carry it plus one, so 3 here must
// arrive as PF number 4, while the other rows must arrive with 0.
constexpr u32 kPciFunction = 3;
// Target for the size pointer of the Size shapes. Its value is not checked, since the test looks
// only at what was sent.
u16 size_out;

using Invoke = u32 (*)(u8* record);

// One macro per argument list. Each expands to a {"name", lambda} pair with its own trailing
// comma, so the expansions can follow one another inside a braced initializer without separators.
// The lambda gives wrappers with different signatures the one Invoke form.
#define INVOKE_Fixed(name) {#name, [](u8* r) { return name(kIndex, r, kDomain, kPort); }},
#define INVOKE_FixedA(name) {#name, [](u8* r) { return name(kIndex, r, kDomain, kPort, kProtocol); }},
#define INVOKE_FixedC(name) {#name, [](u8* r) { return name(kIndex, r, kDomain, kPort, kController); }},
#define INVOKE_Var(name) {#name, [](u8* r) { return name(kIndex, r, kLength, kDomain, kPort); }},
#define INVOKE_VarA(name) {#name, [](u8* r) { return name(kIndex, r, kLength, kDomain, kPort, kProtocol); }},
#define INVOKE_VarC(name) {#name, [](u8* r) { return name(kIndex, r, kLength, kDomain, kPort, kController); }},
// Expands to the same call as INVOKE_Var; the u16 constant converts to whatever width the
// wrapper's parameter has.
#define INVOKE_Var32(name) {#name, [](u8* r) { return name(kIndex, r, kLength, kDomain, kPort); }},
#define INVOKE_Size(name) {#name, [](u8* r) { return name(kIndex, r, &size_out, kDomain, kPort); }},
#define INVOKE_SizeC(name) {#name, [](u8* r) { return name(kIndex, r, &size_out, kDomain, kPort, kController); }},
// The record parameter stays, unnamed, although the wrapper takes no record, because the lambda
// must still match Invoke.
#define INVOKE_SizeNoRec(name) {#name, [](u8*) { return name(kIndex, &size_out, kDomain, kPort); }},
#define INVOKE_NoRecC(name) {#name, [](u8*) { return name(kIndex, kDomain, kPort, kController); }},
#define INVOKE_PfA(name) {#name, [](u8* r) { return name(kIndex, r, kDomain, kPort, kProtocol, kPciFunction); }},
#define INVOKE_SignC(name) {#name, [](u8* r) { return name(kIndex, r, kDomain, kPort, kController); }},
// Expands to nothing, not even a comma, so a command of this shape gets no entry from the list. It
// has to be added by hand in invokers(), or its row fails the lookup in the test.
#define INVOKE_Engine(name)
// Picks the macro by pasting the shape column onto INVOKE_, so a new shape in the command list
// needs a matching macro here before this compiles. Subsystem, opcode, bytes, flag and path are
// dropped on purpose: the expectations come from kExpected alone, and the list is not compared
// with itself.
#define INVOKE(name, subsystem, opcode, bytes, flag, path, shape, note) INVOKE_##shape(name)

// Maps each wrapper's name to a call with the fixed arguments. The map is built on first use and
// returned by reference, so an iterator from one call can be compared with end() from another.
const std::map<std::string, Invoke>& invokers() {
  static const std::map<std::string, Invoke> m = [] {
    std::map<std::string, Invoke> all = {VEXO_FIRMWARE_COMMANDS(INVOKE)};
    // The entries from here on are written out because their calls need something of their own,
    // such as a u32 record pointer or an extra last argument. Assigning through operator[] adds
    // the name, or replaces an entry the list already made.
    all["ioctl_get_flash_component_details"] = [](u8* r) {
      return ioctl_get_flash_component_details(kIndex, reinterpret_cast<u32*>(r), kDomain, kPort, kProtocol);
    };
    all["ioctl_upgrade_flash"] = [](u8* r) {
      return ioctl_upgrade_flash(kIndex, reinterpret_cast<u32*>(r), kDomain, kPort, kProtocol, 0);
    };
    all["ioctl_get_available_personalities"] = [](u8* r) {
      return ioctl_get_available_personalities(kIndex, r, kDomain, kPort, kProtocol);
    };
    all["ioctl_get_configured_personality"] = [](u8* r) {
      return ioctl_get_configured_personality(kIndex, r, kLength, kDomain, kPort, kProtocol);
    };
    return all;
  }();
  return m;
}

// Walks kExpected row by row, calls the wrapper of that name and compares the single command in
// the simulator's journal with the row. The wrapper's return value is ignored. A failed EXPECT
// lets the remaining rows run, whereas an unknown name or a wrong number of commands ends the
// test.
TEST_F(TransportTest, EveryWrapperSendsItsCommand) {
  sim.add_controller({sim::Asic::Sw3, "", 1, 1, 1, -1});
  start();
  vexo_glob.protocol_mask[kController] = 1;
  std::istringstream rows(kExpected);
  size_t count = 0;
  // One buffer serves all rows and must hold the largest record; the biggest payload in the table
  // is 32788 bytes.
  std::vector<u8> record(40000);
  // Extraction skips whitespace, so the newline that opens the raw string is harmless, and the
  // loop ends when no further name can be read.
  for (std::string name, length, path; rows >> name;) {
    u32 subsystem, opcode, version;
    rows >> subsystem >> opcode >> length >> version >> path;
    ++count;
    SCOPED_TRACE(name);
    auto it = invokers().find(name);
    ASSERT_NE(it, invokers().end());
    // Clears whatever the previous command left in the shared buffer, so that each wrapper starts
    // from the same input.
    std::fill(record.begin(), record.end(), 0);
    const u32 word = 100;
    std::memcpy(record.data() + 8, &word, 4);  // the FAT count; the flash writer's total length
    // Must come before the call: the check for exactly one command counts everything journalled
    // since this point.
    sim.clear_journal();
    it->second(record.data());

    const auto commands = sim.commands();
    ASSERT_EQ(commands.size(), 1u);
    const sim::JournalEntry& c = *commands[0];
    EXPECT_TRUE(c.rejected.empty()) << c.rejected;
    EXPECT_EQ(c.opcode(), opcode);
    EXPECT_EQ(c.subsystem(), subsystem);
    // For example, ioctl_retrieve_fat is marked F and must send 100 + 20 = 120 bytes, which tells
    // a length taken from the record apart from the length argument of 100. Other entries are
    // plain decimal numbers.
    const u32 bytes = length == "L" ? kLength : length == "F" ? word + 20 : static_cast<u32>(std::stoul(length));
    EXPECT_EQ(c.request_length(), bytes);
    // The length stated in the header and the bytes that really arrived are checked separately, as
    // either could be wrong alone.
    EXPECT_EQ(c.payload.size(), bytes);
    EXPECT_EQ(c.version(), version);
    EXPECT_EQ(c.pf_number(), name == "ioctl_get_macaddress_list" ? kPciFunction + 1 : 0u);
    EXPECT_EQ(c.domain(), kDomain);
    EXPECT_EQ(c.port_number(), kPort);
    const bool nic = path == "N" || path == "A";
    EXPECT_EQ(c.node, nic ? "sw_esx_nic" : "sw2iscsi_0");
    // Both globals must be back at zero after every call, including those that send version 1 or a
    // PF number, so nothing carries over into the next command.
    EXPECT_EQ(vexo_glob.version, 0u);
    EXPECT_EQ(vexo_glob.pf_number, 0);
  }
  // Catches a wrapper that was added to the command list without a row in kExpected: the map is
  // then larger than the row count.
  EXPECT_EQ(count, invokers().size()) << "every wrapper is listed once";
}

}  // namespace
}  // namespace vexo::test
