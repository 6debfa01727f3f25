// Which values never leave the tree (dump, log): the schema knows them (the
// CHAP secrets) and registers its two queries here at start-up. Without a
// registration nothing counts as secret.
#pragma once

#include "engine/hm.h"

namespace vexo {

struct SecretMarks {
  // Whether a property holds a secret; a link is followed.
  bool (*property)(const hm_node* property) = nullptr;
  // Whether parameter index of an action carries a secret.
  bool (*param)(const hm_node* action, i32 index) = nullptr;
};

void set_secret_marks(const SecretMarks& marks);
bool is_secret_property(const hm_node* property);
bool is_secret_param(const hm_node* action, i32 index);

}  // namespace vexo
