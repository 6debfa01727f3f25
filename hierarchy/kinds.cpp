// The list of the instance kinds of hierarchy/ and the entry points over them.
#include "hierarchy/builders.h"
#include "hierarchy/controller_tables.h"
#include "hierarchy/kind_list.h"

namespace vexo::schema {
namespace {
#define VEXO_KIND_ADDRESS(kind, entry) &kind,
const Kind* const controller_kinds[] = {VEXO_CONTROLLER_KINDS(VEXO_KIND_ADDRESS)};
#undef VEXO_KIND_ADDRESS
}  // namespace

const KindList kControllerKinds = controller_kinds;
// Replaced by the definition in hierarchy/iscsi/ when that schema is linked in.
__attribute__((weak)) extern const KindList kIscsiKinds = {};

}  // namespace vexo::schema

#define VEXO_KIND_BUILDER(kind, entry) VEXO_BUILDER(entry, vexo::schema::kind)
VEXO_CONTROLLER_KINDS(VEXO_KIND_BUILDER)
#undef VEXO_KIND_BUILDER
