// Handler registry: the schema names its handlers as text ("handle_PortSpeed",
// "do_Beacon", "group_NICPhysicalHBA"); each backend folder keeps one table of
// the handlers it defines and its start-up registers that table explicitly:
//
//   const vexo::handlers::Handler kPortHandlers[] = {
//       {"handle_PortState", handle_PortState},  // property handler
//       {"do_Beacon", do_Beacon},                // action handler
//       {"group_AdministratorTLVSetting", group_AdministratorTLVSetting},  // refresh
//   };
//   vexo::handlers::register_handlers(kPortHandlers);
//
// A name without a registered function (or registered with a function of the
// other sort) resolves to none, which gives the engine's own behaviour for a
// node without handler: a property answers its cached value and refuses a
// write with status 3, an action is "not implemented", a refresh does nothing.
// Registering a name again replaces its function. handle_internal_property is
// always registered.
#pragma once

#include <span>
#include <string_view>

#include "engine/hm.h"

namespace vexo::handlers {

struct Handler {
  const char* name;
  hm_prop_handler prop = nullptr;
  hm_action_handler action = nullptr;
  hm_refresh_handler refresh = nullptr;

  constexpr Handler(const char* n, hm_prop_handler f) : name(n), prop(f) {}
  constexpr Handler(const char* n, hm_action_handler f) : name(n), action(f) {}
  constexpr Handler(const char* n, hm_refresh_handler f) : name(n), refresh(f) {}
};

// Adds (or replaces) every entry of table and rebinds the static action
// objects, so action nodes built before the registration see the new handlers
// too. Property and refresh handlers are bound when their node is built:
// register before the tree is built (backend start-up).
void register_handlers(std::span<const Handler> table);
// Takes the names of table out of the registry again (tests).
void unregister_handlers(std::span<const Handler> table);

// Lookups; none for an unknown name, a null name or a function of another sort.
hm_prop_handler find_property_handler(const char* name);
hm_action_handler find_action_handler(const char* name);
hm_refresh_handler find_refresh_handler(const char* name);
// The registered entry of name, or none (valid until the registry changes).
const Handler* find_handler(const char* name);
// Whether name resolves to a function of any sort.
bool is_bound(std::string_view name);

// Grows by one with every change to the registry.
u32 generation();

}  // namespace vexo::handlers
