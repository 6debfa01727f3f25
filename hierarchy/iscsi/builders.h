// Entry points of the iSCSI instance kinds. Each creates one instance with its
// whole fixed subtree under parent and returns it, or none when every slot of
// the kind under parent is taken, parent is not where the kind belongs, or the
// build fails. persist_action non-none makes the instance persistent; params
// (six 256-byte strings) are copied into its persistence record when given.
#pragma once

#include "engine/hm.h"

extern "C" {

// parent: a Stoneweaver<n> instance; 8 per controller.
hm_node* initialize_iSCSIPhysicalHBA(hm_node* parent, hm_node* persist_parent, hm_node* persist_action,
                                     char params[6][256]);
// parent: .../iSCSIPhysicalHBA<n>/Network/TCPIPConfiguration/RouteTable; 1024.
hm_node* initialize_RouteTableEntry(hm_node* parent, hm_node* persist_parent, hm_node* persist_action,
                                    char params[6][256]);
// parent: .../iSCSIPhysicalHBA<n>/Network/TCPIPConfiguration/ARPTable; 64.
hm_node* initialize_ARPTableEntry(hm_node* parent, hm_node* persist_parent, hm_node* persist_action,
                                  char params[6][256]);
// parent: .../iSCSIPhysicalHBA<n>/iSNS; 4.
hm_node* initialize_iSNSServer(hm_node* parent, hm_node* persist_parent, hm_node* persist_action, char params[6][256]);
// parent: an iSCSIPhysicalHBA<n> instance; 1 (always LogicalHBA0).
hm_node* initialize_LogicalHBA(hm_node* parent, hm_node* persist_parent, hm_node* persist_action, char params[6][256]);
// parent: .../LogicalHBA<n>/Discovery; 128.
hm_node* initialize_SendTargetPortal(hm_node* parent, hm_node* persist_parent, hm_node* persist_action,
                                     char params[6][256]);
// parent: a LogicalHBA<n> instance; 256.
hm_node* initialize_Target(hm_node* parent, hm_node* persist_parent, hm_node* persist_action, char params[6][256]);
// parent: a Target<n> instance; 64.
hm_node* initialize_TargetPortal(hm_node* parent, hm_node* persist_parent, hm_node* persist_action,
                                 char params[6][256]);
// parent: a Target<n> instance; 64.
hm_node* initialize_Session(hm_node* parent, hm_node* persist_parent, hm_node* persist_action, char params[6][256]);
// parent: a Session<n> instance; 1 (always Connection0).
hm_node* initialize_Connection(hm_node* parent, hm_node* persist_parent, hm_node* persist_action, char params[6][256]);
// parent: a Target<n> instance; 256.
hm_node* initialize_LUN(hm_node* parent, hm_node* persist_parent, hm_node* persist_action, char params[6][256]);

}  // extern "C"
