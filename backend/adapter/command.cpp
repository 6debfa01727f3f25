#include "backend/adapter/command.h"

#include "backend/adapter/addressing.h"
#include "transport/device_nodes.h"

namespace vexo::adapter {

u8 domain_of(hm_node* node) { return static_cast<u8>(get_domain_id(node)); }
u8 port_of(hm_node* node) { return static_cast<u8>(get_phba_port_number(node)); }

CommandAddress command_address(hm_node* node) {
  CommandAddress a;
  a.function_index = get_port_number(node);
  a.domain = domain_of(node);
  a.port = port_of(node);
  a.controller = get_sw_instance(node);
  a.path = get_the_protocol(a.controller);
  return a;
}

}  // namespace vexo::adapter
