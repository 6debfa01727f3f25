// The dump tests' fixture: a started engine in a fresh host root with Box0
// built (box_schema.h), and short ways to dump, restore, read, write and run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "box_schema.h"
#include "engine/hm.h"
#include "support/test_root.h"

namespace vexo::test::dump {

// The whole dump of the tree for mask, as text.
std::string dump(u32 mask, hm_node* node = &ROOT);
// restore_hm on text.
u32 restore(std::string_view text);
// The node of a path, or none.
hm_node* at(const std::string& path, u32 kind);
// A property's value read through the client interface ("<none>" when it fails).
std::string value(const std::string& path);
// Writes a property through the client interface.
u32 set(const std::string& path, const char* text);
// Runs an action through the client interface; nullptr in params marks a
// parameter not given.
u32 run(const std::string& group_path, const std::string& action_path, std::vector<const char*> params);

// A started engine in a fresh host root with Box0 built.
class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Tears the tree down and starts again, as a restart of the host would.
  void fresh_tree();
  static u32 last_code(std::string* message = nullptr);

  TestRoot root_;
  i32 start_count_ = 0;
};

}  // namespace vexo::test::dump
