// The tree: insertion of nodes with their tags, instance rings and sibling
// lists; deletion of subtrees; links.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "engine/child_index.h"
#include "engine/hm.h"
#include "engine/node_slab.h"
#include "engine/tag_table.h"

namespace {

constexpr u32 kNoTag = 0xFFFFFFFFu;

// Links in the tree (every one enters through add_node); while none exists,
// deletion skips the search for links into the deleted subtree.
u32 g_live_links = 0;

hm_dyninfo* dyn_of(const hm_node* n) {
  return n && n->kind == NODE_GROUP && n->u.group ? n->u.group->dyninfo : nullptr;
}

// Every vexo_dfree counts, so only blocks that were obtained are given back.
void release(void* p) {
  if (p) vexo_dfree(p);
}

bool same_name(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : "") == 0; }

bool is_group(const hm_node* n) { return n && n->kind == NODE_GROUP && n->u.group; }

bool same_base_name(const hm_node* a, const hm_node* b) {
  return strcmp(a->name ? a->name : "", b->name ? b->name : "") == 0;
}

// The ring head of the instances named like `node` under parent, or none when
// the parent holds no such instance yet.
hm_node* ring_head_for(hm_node* parent, const hm_node* node) {
  hm_group* g = parent->u.group;
  // Instances of a kind stand together in ascending order: when the last
  // child is one of them, it is the highest and the head follows it.
  if (hm_dyninfo* last = dyn_of(g->last_child); last && g->last_child != parent &&
                                                 same_base_name(g->last_child, node) && last->next_instance &&
                                                 dyn_of(last->next_instance)->instance == -1)
    return last->next_instance;
  auto head_behind = [](hm_node* h) {  // the lowest instance of the run: the head is right behind it
    while (dyn_of(h)->instance != -1) h = dyn_of(h)->prev_instance;
    return h;
  };
  // In a wide group, an instance the kind's slot map names is found by its
  // display name.
  const hm_dyninfo* own = dyn_of(node);
  if (const vexo::engine::ChildIndex* index = own && own->bitfield ? vexo::engine::index_of(parent) : nullptr) {
    const i32 bit = get_first_one(own->bitfield, own->slots);
    if (bit >= 0) {
      const long number = bit + own->base;
      char shown[VEXO_NAME_LEN];
      const size_t len = vexo::instance_display_name(node->name ? node->name : "", number, shown);
      hm_node* c = vexo::engine::find_in_index(index, vexo::engine::name_hash(shown, len), [&](hm_node* c) {
        const hm_dyninfo* d = dyn_of(c);
        return d && d->instance == number && same_base_name(c, node);
      });
      if (c) return head_behind(c);
    }
  }
  for (hm_node* c = vexo::engine::first_after_fixed(parent); c != parent; c = c->next)  // no fixed child is an instance
    if (dyn_of(c) && same_base_name(c, node)) return head_behind(c);
  return nullptr;
}

// A ring head: a node, its group record and its hm_dyninfo in one zeroed block.
struct RingHead {
  hm_node node;
  hm_group group;
  hm_dyninfo dyn;
};
static_assert(std::is_standard_layout_v<RingHead>, "a head's node is its block");

// Its block is a node block (engine/node_slab.h): a start-up cuts it from its slab.
hm_node* new_ring_head() {
  auto* head = reinterpret_cast<RingHead*>(vexo::engine::new_node_block(sizeof(RingHead)));
  if (!head) return nullptr;
  head->node.kind = NODE_GROUP;
  head->node.u.group = &head->group;
  head->group.dyninfo = &head->dyn;
  head->dyn.instance = -1;
  return &head->node;
}

void free_ring_head(hm_node* head) { vexo::engine::free_node_block(head); }  // the node is the block's first member

void insert_before(hm_node* parent, hm_node* node, hm_node* succ) {
  node->next = succ;
  node->prev = succ->prev;
  if (succ->prev == parent)
    parent->u.group->first_child = node;
  else
    succ->prev->next = node;
  succ->prev = node;
}

void insert_after(hm_node* parent, hm_node* node, hm_node* pred) {
  node->prev = pred;
  node->next = pred->next;
  if (pred->next == parent)
    parent->u.group->last_child = node;
  else
    pred->next->prev = node;
  pred->next = node;
}

void unlink_child(hm_node* node) {
  hm_node* p = node->parent;
  if (!p || p == node || !is_group(p)) return;
  vexo::engine::note_removed(p, node);
  hm_group* g = p->u.group;
  if (g->first_child == node) g->first_child = node->next;  // the parent itself when it was the only child
  if (g->last_child == node) g->last_child = node->prev;
  if (node->prev != p) node->prev->next = node->next;
  if (node->next != p) node->next->prev = node->prev;
  node->next = node->prev = node;
}

bool within(const hm_node* n, const hm_node* top) {
  for (; n; n = n->parent) {
    if (n == top) return true;
    if (n->parent == n) return false;
  }
  return false;
}

void erase(hm_hierarchy* h, hm_node* node);

// Deletes every link (other than top itself) whose target lies in the subtree
// of top, links to those links first, so that no link outlives its target.
void drop_links_into(hm_hierarchy* h, hm_node* top) {
  if (g_live_links == 0) return;
  for (u32 t = 0; t < h->capacity; ++t) {
    hm_node* l = h->nodes[t];
    if (!l || l == top || l->kind != NODE_LINK || !l->u.link || !within(l->u.link->target, top)) continue;
    drop_links_into(h, l);
    erase(h, l);
  }
}

void erase(hm_hierarchy* h, hm_node* node) {
  if (node->kind == NODE_LINK && node->u.link) {
    hm_node* target = node->u.link->target;
    if (target && target->link_count > 0) --target->link_count;
    if (g_live_links > 0) --g_live_links;
  }
  hm_dyninfo* dyn = nullptr;
  if (is_group(node)) {
    hm_group* g = node->u.group;
    for (hm_node* c = g->first_child; c != node;) {
      hm_node* next = c->next;
      erase(h, c);
      c = next;
    }
    dyn = g->dyninfo;
    if (dyn && dyn->next_instance && dyn->prev_instance) {
      hm_node* next = dyn->next_instance;
      hm_node* prev = dyn->prev_instance;
      dyn_of(prev)->next_instance = next;
      dyn_of(next)->prev_instance = prev;
      if (next == prev && dyn_of(next)->instance == -1) free_ring_head(next);  // the kind's last instance
      clear_bit(dyn->bitfield, dyn->slots, dyn->instance - dyn->base);
    }
  }
  vexo::engine::release_tag(h, node->tag);
  unlink_child(node);
  const bool inline_records = (node->node_flags & NODE_INLINE_RECORDS) != 0;
  if (!inline_records) release(dyn);
  if (node->kind == NODE_PROPERTY && node->u.prop) vexo::release_value(node->u.prop);
  if (is_group(node)) {
    vexo::release_persist_params(node->u.group);
    vexo::engine::drop_index(node);
  }
  if (node->kind != NODE_ACTION && !inline_records) release(node->u.ptr);
  node->u.ptr = nullptr;
  if (!vexo::is_static_node(node)) {
    if ((node->node_flags & NODE_STATIC_TEXTS) == 0) {
      release(node->name);
      release(node->description);
    }
    vexo::engine::free_node_block(node);
  }
}

}  // namespace

extern "C" {

u32 node_exists(hm_node* node) {
  if (!node) return 0;
  hm_node* p = node->parent;
  if (!p || p == node || !is_group(p) || p->u.group->first_child == p) return 0;
  const hm_dyninfo* dyn = dyn_of(node);
  const bool link = node->kind == NODE_LINK && node->u.link;
  if (!dyn && !link) return 0;  // properties, actions and static groups may repeat a name
  auto same = [&](hm_node* c) {
    if (c->kind != node->kind) return false;
    const bool twin = dyn ? dyn_of(c) && dyn_of(c)->instance == dyn->instance
                          : c->u.link && c->u.link->target == node->u.link->target;
    return twin && same_name(c->name, node->name);
  };
  // A twin has the node's display name: a wide group's index finds it.
  if (const vexo::engine::ChildIndex* index = vexo::engine::index_of(p)) {
    char shown[VEXO_NAME_LEN];
    vexo::display_name(node, shown);
    return vexo::engine::find_in_index(index, vexo::engine::name_hash(shown, strlen(shown)), same) ? 1 : 0;
  }
  u32 seen = 0;
  bool found = false;
  for (hm_node* c = p->u.group->first_child; c != p && !found; c = c->next, ++seen) found = same(c);
  // A wide group is indexed for the insertions and lookups that follow.
  if (seen >= vexo::engine::kIndexFrom) vexo::engine::make_index(p);
  return found ? 1 : 0;
}

namespace {

u32 insert_node(hm_node* node, hm_hierarchy* h, bool check_duplicates) {
  if (!node || !h || !h->nodes) return kNoTag;
  hm_node* parent = node->parent;
  if (parent && parent != node && !is_group(parent)) return kNoTag;
  if (check_duplicates && node_exists(node)) return kNoTag;
  const i32 tag = vexo::engine::take_tag(h);
  if (tag < 0) return kNoTag;
  if (static_cast<u32>(tag) > h->max_tag) printf("BUG %d\n", tag);

  // An instance joins its kind's ring in ascending order; its place among the
  // siblings follows from its neighbours in the ring.
  hm_node* before = nullptr;  // sibling to insert in front of
  hm_node* after = nullptr;   // sibling to insert behind
  hm_dyninfo* dyn = dyn_of(node);
  if (dyn && parent && parent != node) {
    hm_node* head = ring_head_for(parent, node);
    if (!head) {
      head = new_ring_head();
      if (!head) return kNoTag;
      dyn_of(head)->next_instance = dyn_of(head)->prev_instance = node;
      dyn->next_instance = dyn->prev_instance = head;
    } else {
      hm_node* succ = head;
      if (dyn_of(dyn_of(head)->prev_instance)->instance > dyn->instance) {
        succ = dyn_of(head)->next_instance;
        while (dyn_of(succ)->instance != -1 && dyn_of(succ)->instance <= dyn->instance)
          succ = dyn_of(succ)->next_instance;
      }
      hm_node* pred = dyn_of(succ)->prev_instance;
      if (succ == head)
        after = pred;
      else
        before = succ;
      dyn->next_instance = succ;
      dyn->prev_instance = pred;
      dyn_of(pred)->next_instance = node;
      dyn_of(succ)->prev_instance = node;
    }
  }
  node->tag = static_cast<u32>(tag);
  if (is_group(node)) node->u.group->first_child = node->u.group->last_child = node;

  if (!parent || parent == node) {
    node->next = node->prev = node;
  } else if (before) {
    insert_before(parent, node, before);
  } else if (after) {
    insert_after(parent, node, after);
  } else if (parent->u.group->first_child == parent) {
    parent->u.group->first_child = parent->u.group->last_child = node;
    node->next = node->prev = parent;
  } else {
    insert_after(parent, node, parent->u.group->last_child);
  }
  if (parent && parent != node) {
    if (node->next == parent)
      vexo::engine::note_appended(parent, node);
    else
      vexo::engine::note_inserted_within(parent);
  }
  vexo::engine::mark_tag(h, static_cast<u32>(tag), node);
  if (node->kind == NODE_LINK && node->u.link) ++g_live_links;
  return static_cast<u32>(tag);
}

}  // namespace

u32 add_node(hm_node* node, hm_hierarchy* h) { return insert_node(node, h, true); }

u32 delete_node(hm_node* node) {
  if (node && node->link_count != 0) return vexo::status_code(vexo::Status::NodeHeldByLinks);
  _delete_node(node);
  return 0;
}

// Removes the node with its subtree. Links elsewhere that point into the
// subtree go with it, so no link is left pointing at a released node.
void _delete_node(hm_node* node) {
  hm_hierarchy* h = hm_find_hierarchy_by_node(node);
  if (!h) return;
  drop_links_into(h, node);
  erase(h, node);
}

hm_node* create_link(hm_node* parent, const char* name, hm_node* target, hm_node* persist_parent,
                     hm_node* persist_action, char params[6][256]) {
  hm_hierarchy* h = hm_find_hierarchy_by_node(parent);
  if (!h || !target) return nullptr;
  auto* node = reinterpret_cast<hm_node*>(vexo_dmalloc(sizeof(hm_node)));
  auto* link = reinterpret_cast<hm_link*>(vexo_dmalloc(sizeof(hm_link)));
  char* copy = vexo_dstrdup(name ? name : "");
  char* description = vexo_dstrdup(target->description ? target->description : "");
  auto release = [&] {
    vexo_dfree(node);
    vexo_dfree(link);
    vexo_dfree(copy);
    vexo_dfree(description);
  };
  if (!node || !link || !copy || !description) {
    release();
    return nullptr;
  }
  memset(node, 0, sizeof *node);
  memset(link, 0, sizeof *link);
  node->kind = NODE_LINK;
  node->name = copy;
  node->description = description;
  node->parent = parent;
  node->u.link = link;
  link->target = target;
  link->persist_parent = persist_parent;
  link->persist_action = persist_action;
  if (persist_action) link->persistency_priority = persistency_priority++;
  if (params) memcpy(link->persist_params, params, sizeof link->persist_params);
  if (add_node(node, h) == kNoTag) {
    release();
    return nullptr;
  }
  ++target->link_count;
  return node;
}

hm_node* get_dynamic_ancester(hm_node* node) {
  for (hm_node* n = node; n; n = n->parent) {
    if (dyn_of(n)) return n;
    if (n->tag == 0 || n->parent == n) return nullptr;
  }
  return nullptr;
}

}  // extern "C"

namespace vexo {
u32 add_built_node(hm_node* node, hm_hierarchy* h) { return insert_node(node, h, false); }

BuiltAppender::BuiltAppender(hm_hierarchy* h) : h_(h), lowest_(h && h->nodes ? vexo::engine::lowest_free_of(h) : nullptr) {}

bool BuiltAppender::append_checked(hm_node* node) {
  hm_node* parent = node ? node->parent : nullptr;
  if (!parent || parent == node || !is_group(parent) || dyn_of(node) || !h_ || !h_->nodes) return false;
  const i32 tag = vexo::engine::claim_tag(h_, node);
  if (tag < 0) return false;
  if (static_cast<u32>(tag) > h_->max_tag) printf("BUG %d\n", tag);
  node->tag = static_cast<u32>(tag);
  link_last(node);
  vexo::engine::note_appended(parent, node);
  if (node->kind == NODE_LINK && node->u.link) ++g_live_links;
  return true;
}

u32 BuiltAppender::claim_run(u32 count, bool* refused) {
  *refused = false;
  if (!lowest_ || count == 0) return ~0u;
  const i32 taken = vexo::engine::take_run(h_, *lowest_, count);
  *refused = taken < 0;
  if (taken <= 0) return ~0u;
  const u32 first = *lowest_;
  *lowest_ = first + count;
  return first;
}

void BuiltAppender::release_run(u32 first, u32 count) {
  for (u32 t = first; t < first + count; ++t) vexo::engine::release_tag(h_, t);
}

u32 append_built_node(hm_node* node, hm_hierarchy* h) {
  BuiltAppender appender(h);
  return node && appender.append(node) ? node->tag : kNoTag;
}
}  // namespace vexo
