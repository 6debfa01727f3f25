// Tags, sibling order of instances, the instance ring, duplicates and links.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "hand_tree.h"

namespace vexo::test {
namespace {

// The value add_node and append_built_node return when they place nothing. The tests here compare
// against it instead of looking the node up.
constexpr u32 kNoTag = 0xFFFFFFFFu;

using NodeStore = EngineTest;

// Collects the instance numbers in ring order, starting at the lowest. The walk ends at the entry
// numbered -1, the ring head, because next_instance leads round in a circle and meets no null. A
// kind without instances gives an empty list.
std::vector<i32> ring_numbers(hm_node* parent, const char* base) {
  std::vector<i32> numbers;
  hm_node* first = get_first_instance(parent, base);
  for (hm_node* n = first; n && n->u.group->dyninfo->instance != -1; n = n->u.group->dyninfo->next_instance)
    numbers.push_back(n->u.group->dyninfo->instance);
  return numbers;
}

TEST_F(NodeStore, FreshTreeHoldsRootAndBuiltins) {
  EXPECT_EQ(ROOT.tag, 0u);
  EXPECT_EQ(get_node(0), &ROOT);
  EXPECT_EQ(child_tags(&ROOT), (std::vector<u32>{1, 2, 3}));
  EXPECT_EQ(child_names(&ROOT),
            (std::vector<std::string>{"VEXOServiceVersion", "VEXOHierarchyVersion", "VEXODebugLevel"}));
  EXPECT_EQ(ROOT.next, &ROOT);
  EXPECT_EQ(ROOT.prev, &ROOT);
  // Three ways a lookup misses: a negative tag, the first index past the table, and a tag inside
  // the table that no node holds, since only 0 to 3 are taken.
  EXPECT_EQ(get_node(-1), nullptr);
  EXPECT_EQ(get_node(static_cast<i32>(hierarchy_name_.capacity)), nullptr);
  EXPECT_EQ(get_node(4), nullptr);
}

TEST_F(NodeStore, FreedTagsAreReusedLowestFirst) {
  hm_node* a = add_group(&ROOT, "A");
  hm_node* b = add_group(&ROOT, "B");
  hm_node* c = add_group(&ROOT, "C");
  ASSERT_EQ(a->tag, 4u);
  ASSERT_EQ(c->tag, 6u);
  // B goes before A, so tag 5 is freed before tag 4. Reuse in the order of freeing would hand D
  // tag 5. D must get 4 and E 5, while F skips 6, which C still holds.
  EXPECT_EQ(delete_node(b), 0u);
  EXPECT_EQ(delete_node(a), 0u);
  EXPECT_EQ(get_node(5), nullptr);
  EXPECT_EQ(add_group(&ROOT, "D")->tag, 4u);
  EXPECT_EQ(add_group(&ROOT, "E")->tag, 5u);
  EXPECT_EQ(add_group(&ROOT, "F")->tag, 7u);
}

TEST_F(NodeStore, TableGrowsBy1024) {
  hm_node* g = add_group(&ROOT, "Bulk");
  std::vector<hm_node*> nodes;
  // The loop asks the tag map rather than counting nodes, so it stops with tags 0 to 1023 all
  // taken and before the growth. The next property is the one that forces it.
  while (get_first_zero(hierarchy_name_.used_tags, static_cast<i32>(hierarchy_name_.capacity)) >= 0)
    nodes.push_back(add_property(g, "P", "v"));
  ASSERT_EQ(hierarchy_name_.capacity, 1024u);
  hm_node* next = add_property(g, "P", "v");
  EXPECT_EQ(next->tag, 1024u);
  EXPECT_EQ(hierarchy_name_.capacity, 2048u);
  EXPECT_EQ(get_node(1024), next);
  EXPECT_EQ(delete_node(g), 0u);
  EXPECT_EQ(get_node(1024), nullptr);
}

// Many growths in a row: the capacity steps by 1024 each time and every tag
// taken before and after a growth still finds its node.
TEST_F(NodeStore, ManyGrowthsKeepEveryTagAndStepBy1024) {
  hm_node* g = add_group(&ROOT, "Bulk");
  std::vector<hm_node*> nodes;
  for (int i = 0; i < 5000; ++i) {
    nodes.push_back(add_property(g, "P", "v"));
    ASSERT_EQ(hierarchy_name_.capacity % 1024, 0u);
    // The bound is the smallest multiple of 1024 that holds the newest tag: tag 1023 allows 1024
    // and tag 1024 allows 2048. The properties start at tag 5, so the last one has 5004 and allows
    // 5120.
    ASSERT_LE(hierarchy_name_.capacity, (nodes.back()->tag / 1024 + 1) * 1024) << "grown more than needed";
  }
  // Checked only after the last growth, so that an entry lost in any of the moves to a larger
  // table would show.
  for (hm_node* n : nodes) ASSERT_EQ(get_node(static_cast<i32>(n->tag)), n);
  // The tag is read before the group goes, because the delete releases the property that holds it.
  const i32 last = static_cast<i32>(nodes.back()->tag);
  EXPECT_EQ(delete_node(g), 0u);
  EXPECT_EQ(get_node(last), nullptr);
}

TEST_F(NodeStore, InstancesStandTogetherInAscendingOrder) {
  hm_node* g = add_group(&ROOT, "G");
  // The slice keeps one bit for each instance number. Without an explicit number, add_instance
  // takes the lowest free one, which is why the instances below come out as 0, 1 and 2, and as 0
  // and 1 again once those are deleted.
  slice s(8);
  add_property(g, "P", "");
  hm_node* x0 = add_instance(g, "X", s);
  add_property(g, "Q", "");
  add_instance(g, "X", s);  // next to X0, not at the end
  add_instance(g, "X", s);
  EXPECT_EQ(child_names(g), (std::vector<std::string>{"P", "X0", "X1", "X2", "Q"}));

  delete_node(x0);
  delete_node(get_first_instance(g, "X"));  // X1
  EXPECT_EQ(child_names(g), (std::vector<std::string>{"P", "X2", "Q"}));
  add_instance(g, "X", s);
  add_instance(g, "X", s);
  EXPECT_EQ(child_names(g), (std::vector<std::string>{"P", "X0", "X1", "X2", "Q"}));
  EXPECT_EQ(ring_numbers(g, "X"), (std::vector<i32>{0, 1, 2}));

  // 5 is added before 4, so X4 has to be placed between X2 and X5 and not simply behind the run.
  add_instance(g, "X", s, 5);
  add_instance(g, "X", s, 4);
  EXPECT_EQ(child_names(g), (std::vector<std::string>{"P", "X0", "X1", "X2", "X4", "X5", "Q"}));
  EXPECT_EQ(ring_numbers(g, "X"), (std::vector<i32>{0, 1, 2, 4, 5}));
}

// The first instance of a kind is found past the runs of other kinds,
// however they were inserted and whichever of them went.
TEST_F(NodeStore, TheFirstInstanceIsFoundPastOtherKinds) {
  hm_node* g = add_group(&ROOT, "G");
  slice x(8), y(8), z(8);
  add_property(g, "P", "");
  std::vector<hm_node*> xs;
  // xs keeps the order of insertion, not of number: xs[0] is X3, xs[1] is X1 and xs[2] is X2. The
  // deletes and comparisons below depend on this.
  for (int n : {3, 1, 2}) xs.push_back(add_instance(g, "X", x, n));
  hm_node* y2 = add_instance(g, "Y", y, 2);
  add_property(g, "Q", "");
  // Q was added after Y2, yet Y0 goes in front of Y2, because a new instance joins the run of its
  // kind wherever that stands.
  hm_node* y0 = add_instance(g, "Y", y, 0);
  hm_node* z5 = add_instance(g, "Z", z, 5);
  ASSERT_TRUE(y2 && y0 && z5);
  EXPECT_EQ(child_names(g), (std::vector<std::string>{"P", "X1", "X2", "X3", "Y0", "Y2", "Q", "Z5"}));
  EXPECT_EQ(get_first_instance(g, "X"), xs[1]);
  EXPECT_EQ(get_first_instance(g, "Y"), y0);
  EXPECT_EQ(get_first_instance(g, "Z"), z5);
  EXPECT_EQ(get_first_instance(g, "W"), nullptr);
  ASSERT_EQ(delete_node(xs[1]), 0u);  // the lowest X: X2 heads the run now
  ASSERT_EQ(delete_node(y0), 0u);
  EXPECT_EQ(get_first_instance(g, "X"), xs[2]);
  EXPECT_EQ(get_first_instance(g, "Y"), y2);
  EXPECT_EQ(get_first_instance(g, "Z"), z5);
  EXPECT_EQ(delete_node(g), 0u);
}

TEST_F(NodeStore, LastInstanceTakesTheRingHeadAlong) {
  hm_node* g = add_group(&ROOT, "G");
  slice s(4);
  hm_node* x0 = add_instance(g, "X", s);
  add_property(g, "P", "");
  // Counted with P already in place, so the difference after the delete is what X0 and its ring
  // held: one block for the head and five for the instance.
  const i32 with_one = vexo_counter;
  delete_node(x0);
  EXPECT_EQ(vexo_counter, with_one - 1 - 5);  // ring head (one block), node, name, help, group, instance record
  hm_node* again = add_instance(g, "X", s);
  EXPECT_EQ(again->u.group->dyninfo->instance, 0);
  EXPECT_EQ(child_names(g), (std::vector<std::string>{"P", "X0"}));  // a new kind goes to the end
}

TEST_F(NodeStore, OnlyInstancesAndLinksCanBeDuplicates) {
  hm_node* g = add_group(&ROOT, "G");
  slice s(4), other(4);
  ASSERT_NE(add_instance(g, "X", s, 1), nullptr);
  // A slice of its own is used here, so number 1 is still free in it. The refusal must come from
  // the instance already in the group, not from a taken bit.
  EXPECT_EQ(add_instance(g, "x", other, 1), nullptr);  // names compare ignoring case
  EXPECT_NE(add_instance(g, "X", other, 2), nullptr);
  EXPECT_NE(add_group(g, "S"), nullptr);
  EXPECT_NE(add_group(g, "S"), nullptr);
  EXPECT_NE(add_property(g, "P", ""), nullptr);
  EXPECT_NE(add_property(g, "P", ""), nullptr);
  hm_node* target = add_group(&ROOT, "T");
  ASSERT_NE(create_link(g, "L", target, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(create_link(g, "l", target, nullptr, nullptr, nullptr), nullptr);
  // The refused second link must not be counted, or the target could not be deleted later.
  EXPECT_EQ(target->link_count, 1u);
}

// In a group wide enough to be indexed by name, duplicates are refused and
// instances take their places as in a narrow one.
TEST_F(NodeStore, WideGroupsRefuseDuplicatesAndOrderInstancesAsNarrowOnes) {
  // The same steps run in a narrow group and in one with 40 children before the first instance, so
  // both ways of searching must give the same result.
  for (int filler : {0, 40}) {
    SCOPED_TRACE(filler);
    hm_node* g = add_group(&ROOT, "G");
    slice s(64), other(64);
    for (int i = 0; i < filler; ++i) add_property(g, std::string("F").append(std::to_string(i)).c_str(), "");
    ASSERT_NE(add_instance(g, "X", s, 3), nullptr);
    add_property(g, "P", "");
    // With X3 in place, these numbers cover each position: 1 goes in front, 7 at the end, and 5, 2
    // and 6 in between.
    for (int n : {1, 7, 5, 2, 6}) ASSERT_NE(add_instance(g, "X", s, n), nullptr) << n;
    EXPECT_EQ(add_instance(g, "x", other, 5), nullptr);  // names compare ignoring case
    EXPECT_EQ(add_instance(g, "X", other, 7), nullptr);
    ASSERT_NE(add_instance(g, "Y", other, 7), nullptr);
    EXPECT_EQ(ring_numbers(g, "X"), (std::vector<i32>{1, 2, 3, 5, 6, 7}));
    std::vector<std::string> names = child_names(g);
    // The fillers were added first and so stand in front. Without them both passes can be compared
    // with one list.
    names.erase(names.begin(), names.begin() + filler);
    EXPECT_EQ(names, (std::vector<std::string>{"X1", "X2", "X3", "X5", "X6", "X7", "P", "Y7"}));
    hm_node* target = add_group(&ROOT, "T");
    ASSERT_NE(create_link(g, "L", target, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(create_link(g, "l", target, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(delete_node(g), 0u);
    // This succeeds only because deleting G took the link L along. A target that still has a link
    // is kept and the delete returns 4.
    EXPECT_EQ(delete_node(target), 0u);
  }
}

// The builder's append: behind the last child, with the lowest free tag; an
// index of a wide group keeps finding every child; an instance or a parent
// that is no group is refused.
TEST_F(NodeStore, AppendedBuiltNodesGoLastWithTheLowestFreeTag) {
  // Builds a property by hand and appends it. A refused node stays with the caller, so the lambda
  // releases the payload, both texts and then the node itself, and returns null.
  auto append = [](hm_node* parent, const std::string& name) -> hm_node* {
    hm_node* n = new_node(parent, name.c_str(), NODE_PROPERTY);
    n->u.prop = zeroed<hm_prop>();
    vexo::init_value(n->u.prop);
    if (vexo::append_built_node(n, &hierarchy_name_) != kNoTag) return n;
    vexo_dfree(n->u.prop);
    vexo_dfree(n->name);
    vexo_dfree(n->description);
    vexo_dfree(n);
    return nullptr;
  };
  hm_node* g = add_group(&ROOT, "G");
  hm_node* freed = add_group(&ROOT, "Freed");
  // Saved before the delete releases the node. No higher tag is in use by then, so the 40
  // properties take hole, hole + 1 and so on without a gap.
  const u32 hole = freed->tag;
  ASSERT_EQ(delete_node(freed), 0u);
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    names.push_back(std::string("P").append(std::to_string(i)));
    hm_node* p = append(g, names.back());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->tag, hole + static_cast<u32>(i)) << "the lowest free tag";
    EXPECT_EQ(get_node(static_cast<i32>(p->tag)), p);
    for (int j = 0; j <= i; ++j)  // indexed from the 17th child on
      ASSERT_NE(internal_get_node(g, names[static_cast<size_t>(j)].c_str(), NODE_PROPERTY), nullptr) << i << " " << j;
  }
  EXPECT_EQ(child_names(g), names);
  // The sibling chain does not end in null: the last child's next leads back to the parent, so an
  // append must set it anew.
  EXPECT_EQ(g->u.group->last_child->next, g);

  slice s(4);
  hm_node* instance = new_node(g, "X", NODE_GROUP);
  instance->u.group = zeroed<hm_group>();
  // The dyninfo record is what makes this group an instance, and so what append_built_node must
  // refuse. Its bitfield points into s and is therefore not released below.
  instance->u.group->dyninfo = zeroed<hm_dyninfo>();
  instance->u.group->dyninfo->bitfield = s.bits.data();
  instance->u.group->dyninfo->slots = s.slots;
  EXPECT_EQ(vexo::append_built_node(instance, &hierarchy_name_), kNoTag);
  // The record is released before the group, because it is reached through the group.
  vexo_dfree(instance->u.group->dyninfo);
  vexo_dfree(instance->u.group);
  vexo_dfree(instance->name);
  vexo_dfree(instance->description);
  vexo_dfree(instance);
  EXPECT_EQ(append(g->u.group->first_child, "Under a property"), nullptr);
  EXPECT_EQ(child_names(g), names);
  EXPECT_EQ(delete_node(g), 0u);
}

TEST_F(NodeStore, AddingRootAgainOrANodeWithoutParentPlacesNothing) {
  EXPECT_EQ(add_node(nullptr, &hierarchy_name_), kNoTag);
  hm_node* prop = add_property(&ROOT, "P", "");
  hm_node* orphan = new_node(prop, "Child", NODE_GROUP);  // a property is no parent
  orphan->u.group = zeroed<hm_group>();
  EXPECT_EQ(insert(orphan), nullptr);
}

TEST_F(NodeStore, NodeWithLinksIsKeptUntilTheLinkGoes) {
  hm_node* target = add_group(&ROOT, "T");
  hm_node* link = create_link(&ROOT, "L", target, nullptr, nullptr, nullptr);
  ASSERT_NE(link, nullptr);
  // Created with null for the last three arguments, the link shows its target's description.
  EXPECT_STREQ(link->description, target->description);
  // The refused delete returns 4 and leaves the target in the table. Only when the link's own
  // delete has brought link_count to zero does the same call succeed.
  EXPECT_EQ(delete_node(target), 4u);
  EXPECT_EQ(get_node(static_cast<i32>(target->tag)), target);
  EXPECT_EQ(delete_node(link), 0u);
  EXPECT_EQ(target->link_count, 0u);
  EXPECT_EQ(delete_node(target), 0u);
}

// Links elsewhere into a deleted subtree go with it (also chains of links and
// links inside the subtree to nodes deleted before them).
TEST_F(NodeStore, DeletingASubtreeDeletesTheLinksIntoIt) {
  hm_node* g = add_group(&ROOT, "G");
  hm_node* inner = add_group(g, "Inner");
  hm_node* deep = add_property(inner, "P", "v");
  hm_node* inside = create_link(g, "ToInner", inner, nullptr, nullptr, nullptr);
  hm_node* l1 = create_link(&ROOT, "L1", inner, nullptr, nullptr, nullptr);
  // L2 points at L1 and not into the subtree itself, so it is reached only by following the links
  // of a link that is being deleted.
  hm_node* l2 = create_link(&ROOT, "L2", l1, nullptr, nullptr, nullptr);
  hm_node* l3 = create_link(&ROOT, "L3", deep, nullptr, nullptr, nullptr);
  hm_node* keep = add_group(&ROOT, "Keep");
  hm_node* outward = create_link(g, "Out", keep, nullptr, nullptr, nullptr);
  ASSERT_TRUE(inside && l1 && l2 && l3 && outward);
  // The tags are copied first because the links themselves are gone after the delete.
  const u32 tags[] = {l1->tag, l2->tag, l3->tag};
  EXPECT_EQ(delete_node(g), 0u);
  for (u32 t : tags) EXPECT_EQ(get_node(static_cast<i32>(t)), nullptr);
  // Out was inside the deleted subtree and pointed at a node that stays, so its removal must lower
  // that node's count.
  EXPECT_EQ(keep->link_count, 0u);
  EXPECT_EQ(child_names(&ROOT).back(), "Keep");
}

TEST_F(NodeStore, TearDownWithLinksReleasesEverything) {
  hm_node* a = add_group(&ROOT, "A");
  hm_node* b = add_group(a, "B");
  create_link(a, "LinkToB", b, nullptr, nullptr, nullptr);  // deleted after its target in child order
  create_link(&ROOT, "LinkToA", a, nullptr, nullptr, nullptr);
  // A is still linked at this point, and a single delete_node would refuse it with 4. The teardown
  // must get past that and still report 0.
  EXPECT_EQ(VEXO_exit(), 0u);  // the fixture checks the allocation count
}

TEST_F(NodeStore, DynamicAncestorStopsAtRoot) {
  slice s(2);
  hm_node* inst = add_instance(&ROOT, "I", s);
  hm_node* sub = add_group(inst, "Sub");
  hm_node* prop = add_property(sub, "P", "");
  EXPECT_EQ(get_dynamic_ancester(prop), inst);
  // The search starts at the node itself, so an instance is its own dynamic ancestor.
  EXPECT_EQ(get_dynamic_ancester(inst), inst);
  EXPECT_EQ(get_dynamic_ancester(get_node(1)), nullptr);
  EXPECT_EQ(get_dynamic_ancester(&ROOT), nullptr);
}

TEST(BitArrays, Operations) {
  // Bits count from the lowest of each byte. 0xFF fills 0 to 7 and 0x05 sets 8 and 10, so the
  // first zero is 9.
  u8 bits[3] = {0xFF, 0x05, 0};
  EXPECT_EQ(get_first_zero(bits, 20), 9);
  EXPECT_EQ(get_first_one(bits, 20), 0);
  EXPECT_EQ(get_first_zero(bits, 8), -1);
  EXPECT_EQ(get_first_one(bits, 0), -1);
  EXPECT_EQ(set_bit(bits, 20, 20), -1);
  EXPECT_EQ(set_bit(bits, 20, 9), 0);
  // is_set returns the masked byte and not 1: bit 9 is the second of its byte, hence 2. An index
  // out of range gives -1, which also counts as true in a plain test.
  EXPECT_EQ(is_set(bits, 20, 9), 2);
  EXPECT_EQ(is_set(bits, 20, 11), 0);
  EXPECT_EQ(is_set(bits, 20, 25), -1);
  EXPECT_EQ(clear_bit(bits, 20, 0), 0);
  EXPECT_EQ(get_first_zero(bits, 20), 0);
  u8 wide[40];
  memset(wide, 0xFF, sizeof wide);
  // Only the top bit of byte 37 is clear, so the search must pass 37 full bytes to reach 303. With
  // a limit of 303 that bit lies just outside and the result is -1.
  wide[37] = 0x7F;
  EXPECT_EQ(get_first_zero(wide, 320), 37 * 8 + 7);
  EXPECT_EQ(get_first_zero(wide, 37 * 8 + 7), -1);
  const i32 before = vexo_counter;
  EXPECT_EQ(alloc_bitfield(0), nullptr);
  // Nine bits need a second byte, and both must come zeroed.
  u8* b = alloc_bitfield(9);
  EXPECT_EQ(b[0] | b[1], 0);
  free_bitfield(b);
  EXPECT_EQ(vexo_counter, before);
}

}  // namespace
}  // namespace vexo::test
