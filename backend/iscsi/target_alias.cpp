/*
 * Answers a target's alias by reading it through its first session and storing the result on the
 * target.
 */
#include "backend/iscsi/target_alias.h"

#include "backend/adapter/prop_util.h"

extern "C" {

u32 handle_TargetAlias(hm_node* property, char* buffer, u32) {
  if (!property || !buffer || !property->parent) return 1;
  hm_node* target = property->parent;
  char alias[256] = {};
  if (hm_node* session = get_first_instance(target, "Session")) {
    hm_node* stats = vexo::adapter::child_group(session, "iSCSISessionStatistics");
    if (!stats) return 1;
    const u32 generation = vexo::tree_generation;
    // After a rebuild target may no longer exist, so nothing is stored through it once the
    // generation has moved.
    if (vexo::adapter::read_prop(stats, "SessionTargetAlias", alias) != 0 || vexo::tree_generation != generation) return 1;
  }
  return vexo::adapter::store_and_answer(target, "TargetAlias", alias, buffer);
}

}  // extern "C"
