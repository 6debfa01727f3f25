// A started engine in a fresh host root (the backend finds no adapter) with a
// controller built by hand, every handler the iSCSI rows name replaced by a
// recorder, and helpers to build and browse iSCSI subtrees.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/hm.h"
#include "hierarchy/builders.h"
#include "hierarchy/iscsi/builders.h"
#include "hierarchy/iscsi/iscsi_schema.h"
#include "hierarchy/schema_fixture.h"
#include "support/test_root.h"

namespace vexo::test {

// One call that reached a handler.
struct HandlerCall {
  std::string node;  // display name of the property, action or refreshed group
  u32 op = 0;        // property op (0 get, 1 set)
  std::string value;
  std::vector<std::string> params;  // the action parameter strings the action describes
};

// Registers a recorder under every handler name of the iSCSI rows (not
// handle_internal_property) and puts back what was registered before.
class RecordingHandlers {
 public:
  RecordingHandlers();
  ~RecordingHandlers();
  RecordingHandlers(const RecordingHandlers&) = delete;
  RecordingHandlers& operator=(const RecordingHandlers&) = delete;

  static std::vector<HandlerCall>& calls();

 private:
  struct Saved;
  std::unique_ptr<std::vector<Saved>> saved_;
};

// shown_name, child_names, at and subtree_size come from the schema fixture.

// Client-side helpers: everything through the exported calls.
u32 tag_of(u32 parent_tag, const std::string& path, u32 kind);
std::vector<std::string> client_child_names(u32 tag, u32 filter = CHILD_GROUPS);
std::string client_value(u32 group_tag, u32 property_tag);
u32 last_code(std::string* message = nullptr);

// Six parameter slots, each absent unless given.
struct Params {
  char slots[6][256];
  Params();
  Params& set(int index, const std::string& value);
};

class IscsiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds with (parent, none, none, none) and expects a group.
  static hm_node* make(hm_node* (*entry)(hm_node*, hm_node*, hm_node*, char[6][256]), hm_node* parent);

  // A function with its initiator, one of each kind below them.
  struct Tree {
    hm_node* function;
    hm_node* route;
    hm_node* arp;
    hm_node* isns_server;
    hm_node* initiator;
    hm_node* portal;  // SendTargetPortal0
    hm_node* target;
    hm_node* target_portal;
    hm_node* session;
    hm_node* connection;
    hm_node* lun;
  };
  Tree build_tree();

  TestRoot root_;
  i32 start_count_ = 0;
  std::unique_ptr<RecordingHandlers> handlers_;
  hm_node* controller_ = nullptr;
};

}  // namespace vexo::test
