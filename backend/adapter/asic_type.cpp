// ASIC type of a controller, from the PCI device id of its first function, and
// the second derivation from the interface-type register that the core dump uses.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "backend/adapter/addressing.h"
#include "backend/adapter/prop_util.h"
#include "transport/pci_ids.h"

namespace {

u32 lookup_failed() {
  vexo::set_status(vexo::Status::ControllerTypeFailed);
  return SW_TYPE_LOOKUP_FAILED;
}

// The type read from the first function's DeviceID.
u32 read_sw_type(hm_node* controller) {
  hm_node* function = vexo::adapter::first_function(controller);
  hm_node* pci = vexo::adapter::child_group_near_end(function, "PCI");
  char text[256] = {};
  if (!pci || internal_get_property(pci, "DeviceID", text) != 0) return lookup_failed();
  char* end = nullptr;
  errno = 0;
  const long id = std::strtol(text, &end, 16);
  if (id < 0 || *end != 0 || errno == ERANGE) return lookup_failed();
  // The device-id table is the transport's (transport/pci_ids.h), shared with the PCI scan.
  const auto asic = vexo::pci::asic_of(static_cast<u32>(id));
  return asic ? static_cast<u32>(*asic) : SW_TYPE_UNKNOWN;
}

thread_local vexo::adapter::AsicTypeScope* t_scope = nullptr;

}  // namespace

namespace vexo::adapter {

AsicTypeScope::AsicTypeScope(hm_node* controller) : controller_(controller), outer_(t_scope) { t_scope = this; }

AsicTypeScope::~AsicTypeScope() { t_scope = outer_; }

}  // namespace vexo::adapter

extern "C" {

u32 get_sw_type(hm_node* controller) {
  vexo::adapter::AsicTypeScope* scope = t_scope;
  if (!scope || scope->controller_ != controller) return read_sw_type(controller);
  if (scope->type_ == SW_TYPE_LOOKUP_FAILED) scope->type_ = read_sw_type(controller);
  return scope->type_;
}

u32 VEXO_get_asic_type(u32 interface_type, u32* type, u32 asic_id) {
  if (!type) return 0;
  if (interface_type == 0) {
    *type = SW_TYPE_UNKNOWN;
    return 0;
  }
  pdebug(kBackend, 5, "%s:asic_id = 0x%x\n", "VEXO_get_asic_type", asic_id);
  char hex[16] = {};
  std::snprintf(hex, sizeof hex, "%x", interface_type);
  const char digit = hex[5];
  pdebug(kBackend, 5, "%s:buffer[5] = %c\n", "VEXO_get_asic_type", digit);
  if (digit == '0') {
    *type = SW_TYPE_SW2;
  } else if (digit == '1') {
    *type = SW_TYPE_SW3;
  } else if (digit == 'a' || digit == 'b') {
    *type = SW_TYPE_VELKOR;
  } else if ((digit == 'f' || digit == '2') && (asic_id == 0x410 || asic_id == 0x411)) {
    *type = SW_TYPE_TARQUEL;
  } else if (digit == 'f' && asic_id == 0x500) {
    *type = SW_TYPE_QOP;
  }
  return 0;
}

}  // extern "C"
