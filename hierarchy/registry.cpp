// Handler registry: names of the schema rows to functions of the backends.
#include "hierarchy/registry.h"

#include <string>
#include <unordered_map>

#include "hierarchy/schema.h"

namespace vexo::handlers {
namespace {

// Keys are the map's own copies of the names, while each Handler still holds the name pointer its
// table supplied, so that text must outlive the entry.
struct Registry {
  std::unordered_map<std::string, Handler> by_name;
  u32 generation = 0;

  Registry() {
    by_name.emplace("handle_internal_property", Handler{"handle_internal_property", &handle_internal_property});
  }
};

Registry& registry() {
  // Built on first use, so a registration made during static initialisation of another file
  // already finds it constructed.
  static Registry r;
  return r;
}

const Handler* find(const char* name) {
  if (!name) return nullptr;
  auto it = registry().by_name.find(name);
  return it == registry().by_name.end() ? nullptr : &it->second;
}

bool same_functions(const Handler& a, const Handler& b) {
  // Names are not compared, since the caller found the old entry under the new one's name.
  return a.prop == b.prop && a.action == b.action && a.refresh == b.refresh;
}

// A new generation only when an entry really changed: every start-up registers
// the same tables again, and rebinding every action object then is wasted.
void changed() {
  ++registry().generation;
  schema::bind_actions();
}

}  // namespace

void register_handlers(std::span<const Handler> table) {
  bool change = false;
  for (const Handler& h : table) {
    if (!h.name) continue;
    // try_emplace leaves an existing entry as it was, so its old functions can still be compared
    // below; with two rows of one name, the later row wins.
    auto [it, fresh] = registry().by_name.try_emplace(h.name, h);
    if (fresh) {
      change = true;
    } else if (!same_functions(it->second, h)) {
      it->second = h;
      change = true;
    }
  }
  if (change) changed();
}

void unregister_handlers(std::span<const Handler> table) {
  bool change = false;
  for (const Handler& h : table) {
    // The null test must come first, as a string_view cannot be made from null. Erasing goes by
    // name alone: the row's function need not match the registered one.
    if (h.name && std::string_view(h.name) != "handle_internal_property" && registry().by_name.erase(h.name) != 0)
      change = true;
  }
  if (change) changed();
}

const Handler* find_handler(const char* name) { return find(name); }

hm_prop_handler find_property_handler(const char* name) {
  const Handler* h = find(name);
  return h ? h->prop : nullptr;
}

hm_action_handler find_action_handler(const char* name) {
  const Handler* h = find(name);
  return h ? h->action : nullptr;
}

hm_refresh_handler find_refresh_handler(const char* name) {
  const Handler* h = find(name);
  return h ? h->refresh : nullptr;
}

bool is_bound(std::string_view name) {
  auto it = registry().by_name.find(std::string(name));
  // An entry whose function pointers are all null counts as unbound.
  return it != registry().by_name.end() && (it->second.prop || it->second.action || it->second.refresh);
}

u32 generation() { return registry().generation; }

}  // namespace vexo::handlers
