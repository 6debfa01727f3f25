// A started engine in a fresh host root: the tree holds ROOT and its three
// built-in properties; at the end every allocation must have been returned.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/hm.h"
#include "support/test_root.h"

namespace vexo::test {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_count_ = vexo_counter;
    ASSERT_EQ(VEXO_init(), 0u);
  }
  void TearDown() override {
    while (vexo_client_count > 0) VEXO_exit();
    EXPECT_EQ(vexo_counter, start_count_) << "allocations not returned";
  }

  static std::string last_message(u32* code = nullptr) {
    u32 c = 0;
    char text[VEXO_MESSAGE_LEN];
    VEXO_get_last_status(&c, text);
    if (code) *code = c;
    return text;
  }
  static u32 last_code() {
    u32 c = 0;
    last_message(&c);
    return c;
  }

  TestRoot root_;
  i32 start_count_ = 0;
};

}  // namespace vexo::test
