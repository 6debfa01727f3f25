// The list of the iSCSI instance kinds and their initialize_<Group> entry
// points. The list lives next to the entry points so that any program that
// builds an iSCSI kind also links the list.
#include "hierarchy/iscsi/builders.h"
#include "hierarchy/iscsi/iscsi_schema.h"
#include "hierarchy/iscsi/kind_list.h"

namespace vexo::schema {
namespace {
#define VEXO_KIND_ADDRESS(kind, entry) &kind,
constinit const Kind* const iscsi_kinds[] = {VEXO_ISCSI_KINDS(VEXO_KIND_ADDRESS)};
#undef VEXO_KIND_ADDRESS
}  // namespace
constinit const KindList kIscsiKinds = iscsi_kinds;
}  // namespace vexo::schema

#define VEXO_KIND_BUILDER(kind, entry) VEXO_BUILDER(entry, vexo::schema::kind)
VEXO_ISCSI_KINDS(VEXO_KIND_BUILDER)
#undef VEXO_KIND_BUILDER
