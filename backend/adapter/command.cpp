/*
 * Narrows a node's domain instance and port number to the single bytes commands take.
 */
#include "backend/adapter/command.h"

#include "backend/adapter/addressing.h"

namespace vexo::adapter {

u8 domain_of(hm_node* node) { return static_cast<u8>(get_domain_id(node)); }
u8 port_of(hm_node* node) { return static_cast<u8>(get_phba_port_number(node)); }

}  // namespace vexo::adapter
