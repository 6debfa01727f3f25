// Discovery of the controllers behind the PCI functions the drivers list: each
// function's controller attributes tell whether it belongs to a controller
// group already in the tree or to a new adapter.
#pragma once

#include "engine/hm.h"
#include "transport/cntr_attribs.h"

extern "C" {
u32 VEXO_enumerate_iscsi_functions(void);
u32 VEXO_enumerate_nic_functions(void);
// 0 new adapter, 1 the controller whose instance was written ("%d") into out, 2 skip.
u32 VEXO_get_iscsi_node_info(u32 function_index, char out[256], const cntr_attribs* record, u32 attribs_status);
u32 VEXO_get_nic_node_info(u32 function_index, char out[256], const cntr_attribs* record, u32 attribs_status);
u32 VEXO_check_for_vm(u32 function_index, hm_node* function_group, hm_node* controller);
u32 VEXO_get_pci_bus_number(hm_node* controller, char out[256]);
u32 VEXO_get_asic_serial_number(hm_node* node, char out[256]);
// rows: one 256-byte row per controller (at most 16 in all); appends after *count.
u32 VEXO_enumerate_serial_numbers(u32* count, char rows[][256]);
u32 get_lhba_count(hm_node* node, char bus[256], char device[256], char function[256], char port[256]);
}
