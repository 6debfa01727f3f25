// The generic builder: one instance of a kind with its whole fixed subtree,
// numbered from the kind's slot map.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/child_index.h"
#include "engine/node_slab.h"
#include "hierarchy/registry.h"
#include "hierarchy/schema.h"

namespace vexo::schema {
namespace {

// ---- slot maps ----

u32 slice_bytes(const Kind& kind) { return (kind.slots + 7u) / 8u; }

// Number of slices: one per combination of enclosing instances.
uint64_t slice_count(const Kind& kind) {
  uint64_t n = 1;
  for (const Kind* k = kind.parent; k; k = k->parent) n *= k->slots;
  return n;
}

struct SlotMap {
  std::unique_ptr<u8[]> bits;
  uint64_t size = 0;
};

// Live as long as the library: instance records point into them. Plain heap
// memory, not the counting allocator: a map outlives every tree.
std::unordered_map<const Kind*, SlotMap>& slot_maps() {
  static std::unordered_map<const Kind*, SlotMap> maps;
  return maps;
}

const SlotMap* find_map(const Kind& kind) {
  auto it = slot_maps().find(&kind);
  return it == slot_maps().end() ? nullptr : &it->second;
}

// The kind's map, allocated zeroed on first use; none when memory is short.
const SlotMap* get_map(const Kind& kind) {
  if (const SlotMap* m = find_map(kind)) return m;
  uint64_t size = slice_count(kind) * slice_bytes(kind);
  std::unique_ptr<u8[]> bits(new (std::nothrow) u8[size]());
  if (!bits) return nullptr;
  SlotMap& m = slot_maps()[&kind];
  m.bits = std::move(bits);
  m.size = size;
  return &m;
}

bool is_instance(const hm_node* n) { return n && n->kind == NODE_GROUP && n->u.group && n->u.group->dyninfo; }
bool is_static_group(const hm_node* n) { return n && n->kind == NODE_GROUP && n->u.group && !n->u.group->dyninfo; }

// Whether n is an instance group of kind (its slice lies in the kind's map).
// map: the kind's map when known, else looked up.
bool is_instance_of(const hm_node* n, const Kind& kind, const SlotMap* map = nullptr) {
  // An instance's name is its kind's own text.
  if (!is_instance(n) || (n->name != kind.name && std::strcmp(n->name, kind.name) != 0)) return false;
  const SlotMap* m = map ? map : find_map(kind);
  const u8* b = n->u.group->dyninfo->bitfield;
  return m && b >= m->bits.get() && b < m->bits.get() + m->size;
}

// The static groups of a kind's parent_path, the nearest (the last named) first.
std::vector<std::string> path_up(const Kind& kind) {
  std::vector<std::string> groups;
  std::string_view path = kind.parent_path ? kind.parent_path : "";
  while (!path.empty()) {
    size_t slash = path.rfind('/');
    groups.emplace_back(slash == std::string_view::npos ? path : path.substr(slash + 1));
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
  }
  return groups;
}

// Whether parent is a group where kind's instances belong: below an instance
// of the parent kind (or ROOT), through the static groups of parent_path
// (path, the nearest first).
// (path, the nearest first; parent_map: the parent kind's slot map when known).
bool parent_fits(const Kind& kind, const std::vector<std::string>& path, hm_node* parent,
                 const SlotMap* parent_map) {
  if (!parent || parent->kind != NODE_GROUP || !parent->u.group) return false;
  hm_node* n = parent;
  for (const std::string& group : path) {
    if (!is_static_group(n) || n == &ROOT || std::strcmp(group.c_str(), n->name) != 0) return false;
    n = n->parent;
  }
  return kind.parent ? is_instance_of(n, *kind.parent, parent_map) : n == &ROOT;
}

// Enclosing index: a mixed-radix number over the instance groups from the
// parent up to ROOT, the nearest least significant.
uint64_t enclosing_index(hm_node* parent) {
  uint64_t index = 0, multiplier = 1;
  for (hm_node* n = parent; n && n != &ROOT && n->parent != n; n = n->parent) {
    if (!is_instance(n)) continue;
    const hm_dyninfo* d = n->u.group->dyninfo;
    index += static_cast<uint64_t>(d->instance - d->base) * multiplier;
    multiplier *= d->slots;
  }
  return index;
}

// ---- action objects ----

struct Bound {
  const Action* row;
  u32 generation;
};

// Every object filled so far, with the registry generation it was bound at.
std::unordered_map<hm_action*, Bound>& bound_objects() {
  static std::unordered_map<hm_action*, Bound> objects;
  return objects;
}

// The text cut to size - 1 characters, always terminated.
void copy_text(char* out, size_t size, const char* text) {
  const size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
}

void fill_object(const Action& a) {
  hm_action* o = a.object;
  std::memset(o, 0, sizeof *o);
  o->handler = handlers::find_action_handler(a.handler);
  o->global = 0;
  o->param_count = static_cast<i32>(std::min<size_t>(a.params.size(), 6));
  for (i32 i = 0; i < o->param_count; ++i) {
    const Param& p = a.params[i];
    hm_action_param& d = o->params[i];
    d.required = p.required ? 1 : 0;
    copy_text(d.name, sizeof d.name, p.name);
    copy_text(d.description, sizeof d.description, p.help);
    d.type = p.type;
    copy_text(d.valid_values, sizeof d.valid_values, p.valid);
    d.min = p.min;
    d.max = p.max;
  }
  bound_objects()[o] = {&a, handlers::generation()};
}

void bind_children(std::span<const Child> children) {
  for (const Child& c : children) {
    if (c.kind == NODE_ACTION) fill_object(*c.action);
    if (c.kind == NODE_GROUP) bind_children(c.group->children);
  }
}

u32 bound_generation = ~0u;

// ---- nodes ----

// The record that follows a node in its block.
template <class T>
T* record_after(hm_node* n) {
  static_assert(sizeof(hm_node) % alignof(T) == 0);
  return reinterpret_cast<T*>(reinterpret_cast<u8*>(n) + sizeof(hm_node));
}

void release(hm_node* n) { engine::free_node_block(n); }

// A node record outside the tree, in one zeroed block with `records` more
// bytes for its payload (and an instance's hm_dyninfo) right behind it, cut
// from the start-up's slab while one is cut. Its name and help text are the
// schema's own static texts, never copied: the engine does not write them.
hm_node* new_node(u32 kind, const char* name, const char* help, hm_node* parent, size_t records = 0) {
  hm_node* n = engine::new_node_block(sizeof(hm_node) + records);
  if (!n) return nullptr;
  n->kind = kind;
  n->node_flags |= NODE_STATIC_TEXTS | (records ? u32{NODE_INLINE_RECORDS} : 0u);
  n->name = const_cast<char*>(name ? name : "");
  n->description = const_cast<char*>(help ? help : "");
  n->parent = parent;
  return n;
}

// Handlers by the name texts of the rows, looked up once per registry
// generation: every instance of a row shares its name text.
// An open-addressed table by the text's address (a few hundred rows name a
// handler; a property of a built instance finds its row's in one probe or two).
class HandlerTexts {
 public:
  // Emptied whenever the registry changed (bind_actions, before a build).
  void reset() {
    slots_.assign(kFirstSize, Slot{});
    used_ = 0;
  }
  const handlers::Handler* find(const char* name) {
    if (slots_.empty()) reset();
    size_t i = slot_of(name);
    for (; slots_[i].text; i = (i + 1) & (slots_.size() - 1))
      if (slots_[i].text == name) return slots_[i].handler;
    const handlers::Handler* h = handlers::find_handler(name);
    slots_[i] = {name, h};
    if (++used_ * 2 > slots_.size()) grow();
    return h;
  }

 private:
  struct Slot {
    const char* text = nullptr;
    const handlers::Handler* handler = nullptr;
  };
  static constexpr size_t kFirstSize = 1024;

  size_t slot_of(const char* text) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(text) * 0x9E3779B97F4A7C15ull) >> 20) &
           (slots_.size() - 1);
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    for (const Slot& s : old) {
      if (!s.text) continue;
      size_t i = slot_of(s.text);
      while (slots_[i].text) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

HandlerTexts& handler_texts() {
  static HandlerTexts by_text;
  return by_text;
}

const handlers::Handler* bound_handler(const char* name) { return name ? handler_texts().find(name) : nullptr; }

hm_prop_handler property_handler(const char* name) {
  const handlers::Handler* h = bound_handler(name);
  return h ? h->prop : nullptr;
}

hm_refresh_handler refresh_handler(const char* name) {
  const handlers::Handler* h = bound_handler(name);
  return h ? h->refresh : nullptr;
}

u32 count_children(std::span<const Child> children);

// Nodes a row makes: itself and, for a group, its whole fixed subtree.
u32 nodes_of(const Child& c) { return 1 + (c.kind == NODE_GROUP ? count_children(c.group->children) : 0); }

u32 count_children(std::span<const Child> children) {
  u32 n = 0;
  for (const Child& c : children) n += nodes_of(c);
  return n;
}

bool inserted(hm_node* n, hm_hierarchy* h) { return add_built_node(n, h) != ~0u; }

// ---- compiled kinds ----

// One node of a kind's fixed subtree as its block holds it once built: the
// node and its record with the row's values and bound handler, its name and
// help text the row's own. Its links (parent, siblings, tag, the record's
// address, the value's) are made as it is built.
struct Stamp {
  u32 depth;   // 1: a child of the instance group
  u32 size;    // bytes of the block
  u32 offset;  // its tag less its parent's, when the build's tags follow each other
  std::string_view long_value;  // a default too long for the record, else empty
  alignas(hm_node) u8 image[sizeof(hm_node) + std::max(sizeof(hm_prop), sizeof(hm_group))];
};

// Groups nest at most this deep below an instance group: a deeper kind does
// not build.
constexpr u32 kMaxDepth = 16;

// A kind's rows made ready for building, once per registry generation: its
// nodes in the order the rows list them, depth first, as built.
struct CompiledKind {
  u32 generation = ~0u;
  bool fits = true;  // no deeper than kMaxDepth
  hm_refresh_handler refresh = nullptr;
  u32 layout = 0;  // of the instance group's children
  std::vector<Stamp> stamps;
  std::vector<std::string> path;  // the static groups of parent_path, the nearest first
  const SlotMap* map = nullptr;   // the kind's slot map, once it has one
  const SlotMap* parent_map = nullptr;  // the parent kind's, once it has one (maps live as long as the library)
  // The stamps' blocks end to end, as one run of a slab takes them
  // (engine::cut_run), with each node's links as stamp numbers (-1: the
  // instance group; a group's first and last child its own number while it
  // has none).
  struct Link {
    u32 at, end;  // the block's first byte in the run, and the first byte behind it
    i32 parent, next, prev, first, last;
  };
  std::vector<Link> links;
  std::vector<uint64_t> run;          // the images, NODE_SLAB_BLOCK set
  i32 first_top = -1, last_top = -1;  // the instance group's first and last child
  std::vector<u32> long_values;   // stamps whose default is too long for the record
};

const char* row_name(const Child& c) {
  const char* name = c.kind == NODE_PROPERTY ? c.prop.name : c.kind == NODE_ACTION ? c.action->name : c.group->name;
  return name ? name : "";
}

// The layout of a group built from children (engine/child_index.h): each
// child's name with its tag's distance from the group's. One per table,
// registered on first use.
u32 layout_of(std::span<const Child> children) {
  static std::unordered_map<const Child*, u32> layouts;
  auto [it, fresh] = layouts.try_emplace(children.data(), 0);
  if (!fresh) return it->second;
  std::vector<engine::LayoutChild> rows;
  u32 offset = 1;
  for (const Child& c : children) {
    if (std::strlen(row_name(c)) >= VEXO_NAME_LEN) return 0;  // shown cut: found by a walk
    rows.push_back({row_name(c), offset, c.kind});
    offset += nodes_of(c);
  }
  it->second = engine::register_layout(rows.data(), static_cast<u32>(rows.size()));
  return it->second;
}

void compile(std::span<const Child> children, u32 depth, CompiledKind& out) {
  if (depth > kMaxDepth) out.fits = false;
  u32 offset = 1;
  for (const Child& c : children) {
    Stamp& s = out.stamps.emplace_back();
    s.depth = depth;
    s.offset = offset;
    offset += nodes_of(c);
    auto* n = reinterpret_cast<hm_node*>(s.image);
    n->kind = c.kind;
    n->node_flags = NODE_STATIC_TEXTS;
    const char* help = nullptr;
    if (c.kind == NODE_PROPERTY) {
      const Prop& p = c.prop;
      help = p.help;
      s.size = sizeof(hm_node) + sizeof(hm_prop);
      hm_prop* v = record_after<hm_prop>(n);
      v->flags = p.access;
      v->handler = property_handler(p.handler);
      v->type = p.type;
      v->min = p.min;
      v->max = p.max;
      v->valid_values = p.valid ? p.valid : "";
      std::string_view def = p.def ? p.def : "";
      def = def.substr(0, std::min<size_t>(def.size(), VEXO_VALUE_LEN - 1));
      if (def.size() < sizeof v->short_val)
        std::memcpy(v->short_val, def.data(), def.size());  // the rest stays zero
      else
        s.long_value = def;
    } else if (c.kind == NODE_ACTION) {
      const Action& a = *c.action;
      auto it = bound_objects().find(a.object);
      if (it == bound_objects().end() || it->second.generation != handlers::generation()) fill_object(a);
      help = a.help;
      s.size = sizeof(hm_node);
      n->u.action = a.object;  // static, shared by every instance
    } else {
      const Group& g = *c.group;
      help = g.help;
      s.size = sizeof(hm_node) + sizeof(hm_group);
      record_after<hm_group>(n)->refresh = refresh_handler(g.refresh);
      record_after<hm_group>(n)->layout = layout_of(g.children);
    }
    if (c.kind != NODE_ACTION) n->node_flags |= NODE_INLINE_RECORDS;
    n->name = const_cast<char*>(row_name(c));
    n->description = const_cast<char*>(help ? help : "");
    if (c.kind == NODE_GROUP) compile(c.group->children, depth + 1, out);  // s may move from here
  }
}

// The run of kind's stamps and the links between them.
void lay_out_run(CompiledKind& kind) {
  const size_t count = kind.stamps.size();
  kind.links.assign(count, {});
  i32 parents[kMaxDepth + 1];
  parents[0] = -1;
  std::vector<i32> last_of(count + 1, -2);  // a parent's last child so far, by stamp number + 1; -2: none
  u32 at = 0;
  for (size_t k = 0; k < count; ++k) {
    const Stamp& s = kind.stamps[k];
    const i32 i = static_cast<i32>(k);
    CompiledKind::Link& l = kind.links[k];
    l.at = at;
    at += (s.size + 7u) & ~7u;
    l.end = at;
    l.parent = parents[s.depth - 1];
    l.first = l.last = i;
    l.next = l.parent;
    const i32 prev = last_of[l.parent + 1];
    if (prev == -2) {
      l.prev = l.parent;
      if (l.parent < 0)
        kind.first_top = i;
      else
        kind.links[l.parent].first = i;
    } else {
      l.prev = prev;
      kind.links[prev].next = i;
    }
    last_of[l.parent + 1] = i;
    if (l.parent < 0)
      kind.last_top = i;
    else
      kind.links[l.parent].last = i;
    if (reinterpret_cast<const hm_node*>(s.image)->kind == NODE_GROUP) parents[s.depth] = i;
    if (!s.long_value.empty()) kind.long_values.push_back(static_cast<u32>(k));
  }
  kind.run.assign(at / sizeof(uint64_t), 0);
  auto* bytes = reinterpret_cast<u8*>(kind.run.data());
  for (size_t k = 0; k < count; ++k) {
    std::memcpy(bytes + kind.links[k].at, kind.stamps[k].image, kind.stamps[k].size);
    reinterpret_cast<hm_node*>(bytes + kind.links[k].at)->node_flags |= NODE_SLAB_BLOCK;
  }
}

// The kind made ready for the registry's generation; none when it cannot be.
CompiledKind* compiled(const Kind& kind) {
  static std::unordered_map<const Kind*, CompiledKind> kinds;
  // The kinds last compiled by address (the map's entries never move).
  struct Recent {
    const Kind* kind;
    CompiledKind* compiled;
  };
  static Recent recent[64];
  Recent& r = recent[(reinterpret_cast<uintptr_t>(&kind) >> 4) & 63];
  if (r.kind != &kind) r = {&kind, &kinds[&kind]};
  CompiledKind& c = *r.compiled;
  if (c.generation != handlers::generation()) {
    c = CompiledKind{};
    c.refresh = refresh_handler(kind.refresh);
    c.layout = layout_of(kind.children);
    c.path = path_up(kind);
    c.stamps.reserve(count_children(kind.children));
    compile(kind.children, 1, c);
    if (c.fits) lay_out_run(c);
    c.generation = handlers::generation();
  }
  return c.fits ? &c : nullptr;
}

enum class Run { kNone, kBuilt, kFailed };

// The fixed subtree under group as runs of slabs with tags that follow each
// other: the images copied a run at a time (as many blocks as the slab being
// cut has room for, the rest from new slabs), then each node linked as the
// kind's links say. kNone (nothing taken) when no slab is cut now or the tags
// are not all free; kFailed when memory ran out (what was added stays for the
// caller to delete).
Run add_run(const CompiledKind& kind, hm_node* group, BuiltAppender& appender) {
  const u32 count = static_cast<u32>(kind.stamps.size());
  if (count == 0 || !engine::cutting_runs()) return Run::kNone;
  bool refused = false;
  const u32 tag = appender.claim_run(count, &refused);
  if (tag == ~0u) return refused ? Run::kFailed : Run::kNone;
  const CompiledKind::Link* links = kind.links.data();
  const auto* image = reinterpret_cast<const u8*>(kind.run.data());
  static std::vector<hm_node*> made;  // by stamp number
  made.resize(count);
  for (u32 i = 0; i < count;) {
    size_t room = engine::slab_room();
    if (room < links[i].end - links[i].at) room = engine::kLargestRun;  // a new slab
    u32 j = count;  // the stamps i to j - 1 go into this run
    if (links[count - 1].end - links[i].at > room)
      for (j = i + 1; j < count && links[j].end - links[i].at <= room;) ++j;
    const size_t bytes = links[j - 1].end - links[i].at;
    auto* run = static_cast<u8*>(engine::cut_run(bytes, j - i));
    if (!run) {
      for (u32 k = 0; k < i; ++k) engine::free_node_block(made[k]);
      appender.release_run(tag, count);
      return Run::kFailed;
    }
    std::memcpy(run, image + links[i].at, bytes);
    for (u32 k = i; k < j; ++k) made[k] = reinterpret_cast<hm_node*>(run + (links[k].at - links[i].at));
    i = j;
  }
  hm_node* const* nodes = made.data();
  auto node = [&](i32 i) { return i < 0 ? group : nodes[i]; };
  for (u32 i = 0; i < count; ++i) {
    const CompiledKind::Link& l = links[i];
    hm_node* n = nodes[i];
    n->parent = node(l.parent);
    n->next = node(l.next);
    n->prev = node(l.prev);
    appender.place(n, tag + i);
    if (n->kind == NODE_PROPERTY) {
      hm_prop* v = record_after<hm_prop>(n);
      n->u.prop = v;
      v->val = v->short_val;
    } else if (n->kind == NODE_GROUP) {
      hm_group* g = record_after<hm_group>(n);
      n->u.group = g;
      g->first_child = node(l.first);
      g->last_child = node(l.last);
    }
  }
  hm_group* grp = group->u.group;
  grp->first_child = node(kind.first_top);
  grp->last_child = node(kind.last_top);
  if (tag != group->tag + 1) grp->layout = 0;  // the tags did not follow each other
  for (u32 i : kind.long_values)
    if (!store_value(nodes[i]->u.prop, kind.stamps[i].long_value)) return Run::kFailed;
  return Run::kBuilt;
}

// The fixed subtree under group in row order, depth first: as one run when it
// can be, else each node added as soon as it is made; false at the first node
// that cannot be made or added (the nodes added before it stay for the caller
// to delete).
bool add_children(const CompiledKind& kind, hm_node* group, hm_hierarchy* h) {
  BuiltAppender appender(h);
  if (const Run run = add_run(kind, group, appender); run != Run::kNone) return run == Run::kBuilt;
  hm_node* parents[kMaxDepth + 1];
  parents[0] = group;
  for (const Stamp& s : kind.stamps) {
    hm_node* n = engine::copy_node_block(s.image, s.size);
    if (!n) return false;
    n->parent = parents[s.depth - 1];
    if (n->kind == NODE_PROPERTY) {
      hm_prop* v = record_after<hm_prop>(n);
      n->u.prop = v;
      v->val = v->short_val;
      if (!s.long_value.empty() && !store_value(v, s.long_value)) {
        release(n);
        return false;
      }
    } else if (n->kind == NODE_GROUP) {
      n->u.group = record_after<hm_group>(n);
      parents[s.depth] = n;
    }
    if (!appender.append(n)) {
      if (n->kind == NODE_PROPERTY) release_value(n->u.prop);
      release(n);
      return false;
    }
    if (n->tag != n->parent->tag + s.offset) n->parent->u.group->layout = 0;  // the tags did not follow each other
  }
  return true;
}

void collect_unbound(std::span<const Child> children, std::vector<const char*>& out);

void note_refresh(const char* name, std::vector<const char*>& out) {
  if (name && !handlers::find_refresh_handler(name)) out.push_back(name);
}

void collect_unbound(std::span<const Child> children, std::vector<const char*>& out) {
  for (const Child& c : children) {
    if (c.kind == NODE_PROPERTY && c.prop.handler && !handlers::find_property_handler(c.prop.handler))
      out.push_back(c.prop.handler);
    if (c.kind == NODE_ACTION && c.action->handler && !handlers::find_action_handler(c.action->handler))
      out.push_back(c.action->handler);
    if (c.kind == NODE_GROUP) {
      note_refresh(c.group->refresh, out);
      collect_unbound(c.group->children, out);
    }
  }
}

template <class F>
void for_each_kind(F&& f) {
  for (KindList list : {kControllerKinds, kIscsiKinds})
    for (const Kind* k : list) f(*k);
}

}  // namespace

void bind_actions() {
  handler_texts().reset();
  for_each_kind([](const Kind& k) { bind_children(k.children); });
  // Objects filled at a build whose kind is in no list.
  for (auto& [object, b] : bound_objects())
    if (b.generation != handlers::generation()) fill_object(*b.row);
  bound_generation = handlers::generation();
}

u32 node_count(const Kind& kind) { return 1 + count_children(kind.children); }

std::vector<const char*> unbound_handler_names() {
  std::vector<const Kind*> kinds;
  for_each_kind([&](const Kind& k) { kinds.push_back(&k); });
  return unbound_handler_names(kinds);
}

std::vector<const char*> unbound_handler_names(KindList kinds) {
  std::vector<const char*> names;
  for (const Kind* k : kinds) {
    note_refresh(k->refresh, names);
    collect_unbound(k->children, names);
  }
  std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  names.erase(std::unique(names.begin(), names.end(), [](const char* a, const char* b) { return !std::strcmp(a, b); }),
              names.end());
  return names;
}

hm_node* build(const Kind& kind, hm_node* parent, hm_node* persist_parent, hm_node* persist_action,
               char params[6][256]) {
  if (bound_generation != handlers::generation()) bind_actions();

  // 1. Slice: the parent must be where this kind's instances belong.
  CompiledKind* rows = compiled(kind);
  if (!rows) return nullptr;
  if (kind.parent && !rows->parent_map) rows->parent_map = find_map(*kind.parent);
  if (!parent_fits(kind, rows->path, parent, rows->parent_map)) return nullptr;
  hm_hierarchy* h = hm_find_hierarchy_by_node(parent);
  if (!h) return nullptr;
  if (!rows->map) rows->map = get_map(kind);
  const SlotMap* map = rows->map;
  if (!map) return nullptr;
  uint64_t offset = enclosing_index(parent) * slice_bytes(kind);
  if (offset + slice_bytes(kind) > map->size) return nullptr;
  u8* slice = map->bits.get() + offset;

  // 2. Instance number: the lowest free one.
  i32 bit = get_first_zero(slice, kind.slots);
  if (bit < 0) return nullptr;

  // 3. The instance group.
  hm_node* group = new_node(NODE_GROUP, kind.name, kind.help, parent, sizeof(hm_group) + sizeof(hm_dyninfo));
  if (!group) return nullptr;
  hm_group* grp = record_after<hm_group>(group);
  auto* dyn = reinterpret_cast<hm_dyninfo*>(reinterpret_cast<u8*>(grp) + sizeof(hm_group));
  dyn->bitfield = slice;
  dyn->slots = kind.slots;
  dyn->base = 0;
  dyn->instance = dyn->base + bit;
  grp->dyninfo = dyn;
  group->u.group = grp;
  if (!inserted(group, h)) {
    release(group);
    return nullptr;
  }
  grp->refresh = rows->refresh;
  grp->layout = rows->layout;

  // 4. The fixed subtree; from here a failure deletes the group with all of it.
  if (!add_children(*rows, group, h)) {
    delete_node(group);
    return nullptr;
  }

  // 5. Persistence.
  if (params && !store_persist_params(grp, params)) {
    delete_node(group);
    return nullptr;
  }
  grp->persist_parent = persist_parent;
  grp->persist_action = persist_action;
  if (persist_action) grp->persistency_priority = persistency_priority++;

  // 6. The slot is taken only now that the whole subtree stands.
  set_bit(slice, kind.slots, bit);

  // 7. New tags of the running action: indices 0 to 4096.
  if (vexo_internal_new_tags) {
    if (new_tag_index > 4096) {
      std::puts("Too many groups added in this action");
      delete_node(group);
      return nullptr;
    }
    vexo_internal_new_tags[new_tag_index++] = group->tag;
  }
  return group;
}

}  // namespace vexo::schema
