// Global adapter flags, ASIC type and command addressing: how a handler turns
// the node it serves into the address of a firmware command (function index,
// domain, port number, controller instance, protocol or port code).
#pragma once

#include "engine/hm.h"
#include "transport/driver_records.h"

extern "C" {

// Set once the library finds it runs on an SR-IOV virtual function; never cleared.
extern u8 vm_flag;

// ASIC type of a controller (get_sw_type).
enum sw_asic_type : u32 {
  SW_TYPE_LOOKUP_FAILED = 1,
  SW_TYPE_SW2 = 2,
  SW_TYPE_SW3 = 3,
  SW_TYPE_VELKOR = 4,
  SW_TYPE_TARQUEL = 5,
  SW_TYPE_QOP = 6,
  SW_TYPE_UNKNOWN = 65535,
};

// Protocol numbers of a command path and port codes of the port bitmap: the
// transport's command paths under the backend's names.
enum : u32 {
  VEXO_PROTO_ISCSI = vexo::transport::kPathIscsi,
  VEXO_PROTO_NIC = vexo::transport::kPathNic,
  VEXO_PROTO_FCOE = vexo::transport::kPathFcoe,
  VEXO_PROTO_NONE = vexo::transport::kPathNone,
};

// Walks from a node up to ROOT (names compare without regard to case; a name
// counts only on a group).
i32 get_domain_id(hm_node* node);         // instance of the nearest LogicalHBA, 0 at ROOT
i32 get_sw_instance(hm_node* node);       // instance of the nearest Stoneweaver, 0 at ROOT
// Function index of the node's command address: word 0 of the nearest
// non-zero node_handle, -1 at ROOT. get_port_number is its historical name.
i32 function_index_of(hm_node* node);
i32 get_port_number(hm_node* node);
i32 get_phba_port_number(hm_node* node);  // PortNumber of the nearest function or port group, 0 otherwise

// Port bitmap and protocol mask of vexo_glob.
u32 get_port_bitmap(u32 controller_instance, u32 port);  // 1 iSCSI, 2 NIC, 4 none (also out of range)
void set_protocol(u32 controller_instance, i32 protocol);
void set_port_bitmap(void);
hm_node* get_valid_phba(hm_node* controller, const char* port);

// ASIC type: 1 with status 163 when the lookup fails.
u32 get_sw_type(hm_node* controller);
VEXO_API u32 VEXO_get_asic_type(u32 interface_type, u32* type, u32 asic_id);

// Lookups and utilities of the library's interface (exported; nothing inside calls them).
VEXO_API hm_node* get_matchnode_by_propvalue(hm_node* parent, const char* kind, const char* property,
                                             const char* value);
VEXO_API u32 get_nic_count(hm_node* node);
VEXO_API u32 get_field(const char* text, char delimiter, char* destination, i32 length);
VEXO_API void swap16_buffer(u32* words, u32 length);
VEXO_API u32 VEXO_convert_mac_addr(const char* source, char from, char* destination, char to);

}  // extern "C"

namespace vexo::adapter {
// Parent controller group of a property or subgroup (the property's parent when
// it is a Stoneweaver group), or none.
hm_node* controller_of(hm_node* node);
// First function group of a controller: its lowest iSCSIPhysicalHBA, else its
// lowest NICPhysicalHBA; none when it has neither.
hm_node* first_function(hm_node* controller);
// The function index of a function group's node_handle, or -1.
i32 function_index_of(hm_node* function_group);
// While it lives, get_sw_type of this controller answers the type it read
// first: for start-up steps that neither add a function to the controller nor
// write a DeviceID (a failed read is read again, with its status, each time).
class AsicTypeScope {
 public:
  explicit AsicTypeScope(hm_node* controller);
  ~AsicTypeScope();
  AsicTypeScope(const AsicTypeScope&) = delete;
  AsicTypeScope& operator=(const AsicTypeScope&) = delete;

 private:
  friend u32 (::get_sw_type)(hm_node*);
  hm_node* controller_;
  u32 type_ = SW_TYPE_LOOKUP_FAILED;
  AsicTypeScope* outer_;
};
}  // namespace vexo::adapter
