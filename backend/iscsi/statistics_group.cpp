/*
 * Answers a statistics property by having the given reader refresh the whole record, then
 * returning that property's cached value.
 */
#include "backend/iscsi/statistics_group.h"

#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"

namespace vexo::iscsi {

hm_node* statistics_group(hm_node* lhba) { return vexo::adapter::child_group(lhba, "iSCSIStatistics"); }

u32 read_statistics(hm_node* property, char* buffer, StatisticsReader reader) {
  if (!property || !buffer || !property->parent || !property->parent->parent) return 1;
  hm_node* owner = property->parent->parent;
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(property);
  if (!a.valid()) return 1;
  const u32 generation = vexo::tree_generation;
  // The reader can see the tree rebuilt, which would leave property dangling, so a changed
  // generation ends the read with 1.
  if (reader(a.index(), a.domain, a.port, owner) != 0 || vexo::tree_generation != generation) return 1;
  vexo::adapter::answer_cached(property, buffer);
  return 0;
}

}  // namespace vexo::iscsi
