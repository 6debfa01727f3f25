// Node blocks of a start-up cut from slabs: counted as one block a slab, given
// back with the slab's last node, and blocks of their own outside a build.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/hm.h"
#include "engine/node_slab.h"

namespace vexo::engine {
namespace {

constexpr size_t kNodeAndProperty = sizeof(hm_node) + sizeof(hm_prop);

TEST(NodeSlab, BlocksOfABuildShareASlabThatGoesWithItsLastBlock) {
  const i32 before = vexo_counter;
  const size_t held = heap_bytes_held();
  std::vector<hm_node*> blocks;
  {
    SlabScope scope;
    for (int i = 0; i < 100; ++i) blocks.push_back(new_node_block(kNodeAndProperty));
  }
  EXPECT_EQ(vexo_counter - before, 1) << "one slab for a hundred small blocks";
  for (hm_node* b : blocks) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->node_flags, u32{NODE_SLAB_BLOCK});
    for (size_t i = sizeof b->node_flags + offsetof(hm_node, node_flags); i < kNodeAndProperty; ++i)
      ASSERT_EQ(reinterpret_cast<const u8*>(b)[i], 0) << "a block comes zeroed";
  }
  // Out of order, as a client deletes instances: the slab stays while any block lives.
  for (size_t i = 0; i + 1 < blocks.size(); i += 2) free_node_block(blocks[i]);
  EXPECT_EQ(vexo_counter - before, 1);
  for (size_t i = 1; i < blocks.size(); i += 2) free_node_block(blocks[i]);
  EXPECT_EQ(vexo_counter, before);
  EXPECT_EQ(heap_bytes_held(), held);
}

TEST(NodeSlab, OutsideABuildEachBlockIsItsOwn) {
  const i32 before = vexo_counter;
  hm_node* a = new_node_block(kNodeAndProperty);
  hm_node* b = new_node_block(kNodeAndProperty);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->node_flags, 0u);
  EXPECT_EQ(vexo_counter - before, 2);
  free_node_block(a);
  free_node_block(b);
  EXPECT_EQ(vexo_counter, before);
}

// A slab that cannot be had fails the block, counted like any refused call;
// the next block of the same build gets a slab.
TEST(NodeSlab, ARefusedSlabFailsOnlyThatBlock) {
  const i32 before = vexo_counter;
  SlabScope scope;
  fail_allocation_after(0);
  EXPECT_EQ(new_node_block(kNodeAndProperty), nullptr);
  fail_allocation_after(-1);
  EXPECT_EQ(vexo_counter, before);
  hm_node* n = new_node_block(kNodeAndProperty);
  ASSERT_NE(n, nullptr);
  free_node_block(n);
  EXPECT_EQ(vexo_counter, before);
}

// More blocks than a slab holds spill into further slabs, none overlapping.
TEST(NodeSlab, ABuildLargerThanASlabTakesMore) {
  const i32 before = vexo_counter;
  std::vector<hm_node*> blocks;
  {
    SlabScope scope;
    for (int i = 0; i < 2000; ++i) {
      blocks.push_back(new_node_block(kNodeAndProperty));
      ASSERT_NE(blocks.back(), nullptr);
      blocks.back()->tag = static_cast<u32>(i);
    }
  }
  EXPECT_GT(vexo_counter - before, 1);
  for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i]->tag, i) << "blocks overlap";
  for (hm_node* b : blocks) free_node_block(b);
  EXPECT_EQ(vexo_counter, before);
}

// A copied block holds its image byte for byte, but for NODE_SLAB_BLOCK,
// which says where the block came from whatever the image held.
TEST(NodeSlab, ACopiedBlockHoldsItsImageAndSaysWhereItCameFrom) {
  alignas(hm_node) u8 image[kNodeAndProperty];
  for (size_t i = 0; i < sizeof image; ++i) image[i] = static_cast<u8>(i * 7 + 1);
  auto* node = reinterpret_cast<hm_node*>(image);
  const i32 before = vexo_counter;
  for (const u32 flags : {u32{NODE_STATIC_TEXTS}, u32{NODE_STATIC_TEXTS | NODE_SLAB_BLOCK}}) {
    node->node_flags = flags;
    hm_node* own = copy_node_block(image, sizeof image);
    hm_node* cut = nullptr;
    {
      SlabScope scope;
      cut = copy_node_block(image, sizeof image);
    }
    ASSERT_TRUE(own && cut);
    EXPECT_EQ(own->node_flags, u32{NODE_STATIC_TEXTS});
    EXPECT_EQ(cut->node_flags, u32{NODE_STATIC_TEXTS | NODE_SLAB_BLOCK});
    for (const hm_node* b : {own, cut}) {
      hm_node copy = *b;
      copy.node_flags = flags;
      EXPECT_EQ(std::memcmp(&copy, image, sizeof copy), 0);
      EXPECT_EQ(std::memcmp(b + 1, image + sizeof copy, sizeof image - sizeof copy), 0);
    }
    free_node_block(own);
    free_node_block(cut);
  }
  EXPECT_EQ(vexo_counter, before);
}

}  // namespace
}  // namespace vexo::engine
