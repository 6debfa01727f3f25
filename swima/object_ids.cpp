// Issuing and checking IMA object ids.
#include "swima/object_ids.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/vexo.h"
#include "swima/plugin.h"

namespace vexo::ima {

namespace {

// Deep enough for every path of the hierarchy; a longer walk is a loop.
constexpr int kMaxDepth = 64;

// Describes how the engine names nodes of one kind, so is_kind can tell from a group's name
// whether an id of some type may point to it.
struct KindRule {
  const char* name;
  bool instance;  // the name is followed by the instance number
};

// Kind of the node each object type names; none for types never accepted.
const KindRule* kind_rule(uint32_t type) {
  // Static, because the function returns pointers to these rules and they must outlive the call.
  static const KindRule kLogicalHba{"LogicalHBA", true};
  static const KindRule kFunction{"iSCSIPhysicalHBA", true};
  static const KindRule kTcpIp{"TCPIPConfiguration", false};
  static const KindRule kNic{"NICConfiguration", false};
  static const KindRule kPortal{"TargetPortal", true};
  static const KindRule kLun{"LUN", true};
  static const KindRule kSendTargetPortal{"SendTargetPortal", true};
  static const KindRule kConnectionKind{"Connection", true};
  static const KindRule kSessionKind{"Session", true};
  switch (type) {
    case IMA_OBJECT_TYPE_LHBA:
      return &kLogicalHba;
    case IMA_OBJECT_TYPE_PHBA:
    // PHBA and LNP ids name the same node. They differ in the type alone, which is what the entry
    // points' masks tell apart.
    case IMA_OBJECT_TYPE_LNP:
      return &kFunction;
    case IMA_OBJECT_TYPE_NETWORK_PORTAL:
      return &kTcpIp;
    case IMA_OBJECT_TYPE_PNP:
      return &kNic;
    case IMA_OBJECT_TYPE_TARGET:
    case IMA_OBJECT_TYPE_STATIC_DISCOVERY_TARGET:
      return &kPortal;
    case IMA_OBJECT_TYPE_LU:
      return &kLun;
    case IMA_OBJECT_TYPE_DISCOVERY_ADDRESS:
      return &kSendTargetPortal;
    case IMA_OBJECT_TYPE_CONNECTION:
      return &kConnectionKind;
    case IMA_OBJECT_TYPE_SESSION:
      return &kSessionKind;
    default:
      return nullptr;
  }
}

// With the instance flag the rest must be one or more digits: "LUN12" fits LUN, while "LUN" does
// not. Testing the whole rest also keeps kinds with a common start apart: "TargetPortal0" is no
// Target, since "Portal0" is not a number.
bool is_kind(std::string_view name, const KindRule& rule) {
  const std::string_view kind(rule.name);
  if (name.substr(0, kind.size()) != kind) return false;
  const std::string_view rest = name.substr(kind.size());
  if (!rule.instance) return rest.empty();
  if (rest.empty()) return false;
  for (char c : rest)
    if (c < '0' || c > '9') return false;
  return true;
}

bool group_name(uint32_t tag, char (&name)[VEXO_VALUE_LEN]) {
  std::memset(name, 0, sizeof name);
  return VEXO_get_node_name(tag, name, NODE_GROUP) == 0;
}

}  // namespace

bool node_path(uint32_t tag, std::string& path) {
  path.clear();
  // Walks from the node up to tag 0, the root, putting each name in front of those collected. Tag
  // 0 itself has no path and gives false.
  for (int depth = 0; tag != 0; ++depth) {
    char name[VEXO_VALUE_LEN];
    uint32_t parent = 0;
    // A walk that needs more than kMaxDepth nodes is given up, as is one whose name or parent
    // cannot be read. The partial path is cleared so that nobody computes a check value from it.
    if (depth == kMaxDepth || !group_name(tag, name) || VEXO_get_parent_tag(tag, &parent) != 0) {
      path.clear();
      return false;
    }
    // The first name gets no slash, so "LogicalHBA0" grows to "iSCSIPhysicalHBA0/LogicalHBA0" on
    // the next turn.
    path.insert(0, path.empty() ? std::string(name) : std::string(name) + "/");
    tag = parent;
  }
  return !path.empty();
}

bool path_check_value(uint32_t tag, uint32_t& value) {
  std::string path;
  if (!node_path(tag, path)) return false;
  value = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(path.data()), static_cast<uInt>(path.size())));
  return true;
}

IMA_OID make_oid(IMA_OBJECT_TYPE type, uint32_t tag) {
  uint32_t check = 0;
  // An id is issued even when the path cannot be had, with 0 as its check value. ValidateOidTag
  // refuses it for as long as the path stays unreadable.
  if (!path_check_value(tag, check)) check = 0;
  // The check value is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // Check 0x12345678 and tag 0x2A give 0x123456780000002A.
  return IMA_OID{type, state().owner_id, static_cast<uint64_t>(check) << 32 | tag};
}

bool build_oid_list(IMA_OBJECT_TYPE type, const uint32_t* tags, size_t count, IMA_OID_LIST** list) {
  const size_t bytes = offsetof(IMA_OID_LIST, oids) + sizeof(IMA_OID) * count;
  // The block is never smaller than the declared structure, so a list of no ids can still be read
  // as an IMA_OID_LIST.
  auto* block = static_cast<IMA_OID_LIST*>(std::calloc(1, bytes < sizeof(IMA_OID_LIST) ? sizeof(IMA_OID_LIST) : bytes));
  if (!block) return false;
  block->oidCount = static_cast<IMA_UINT>(count);
  for (size_t i = 0; i < count; ++i) {
    const IMA_OID oid = make_oid(type, tags[i]);
    std::memcpy(reinterpret_cast<unsigned char*>(block) + offsetof(IMA_OID_LIST, oids) + i * sizeof(IMA_OID), &oid,
                sizeof oid);
  }
  *list = block;
  return true;
}

IMA_STATUS CheckParameters(uint32_t type, uint32_t owner, uint32_t low, uint32_t high, uint32_t mask) {
  // The range test must precede type_bit, which shifts by the type taken from the caller's id.
  // IMA_OBJECT_TYPE_LAST passes the range but is refused next as an incorrect type, whatever the
  // mask says.
  if (type < 1 || type > IMA_OBJECT_TYPE_LAST) return IMA_ERROR_INVALID_OBJECT_TYPE;
  if (type == IMA_OBJECT_TYPE_LAST || (mask & type_bit(type)) == 0) return IMA_ERROR_INCORRECT_OBJECT_TYPE;
  return ValidateOidTag(type, owner, low, high);
}

IMA_STATUS ValidateOidTag(uint32_t type, uint32_t owner, uint32_t tag, uint32_t high) {
  const KindRule* rule = kind_rule(type);
  if (!rule) return IMA_ERROR_INCORRECT_OBJECT_TYPE;
  char name[VEXO_VALUE_LEN];
  // The name test comes first as it needs one lookup, where the path check walks to the root. An
  // unknown tag and a node of another kind give the same result.
  if (!group_name(tag, name) || !is_kind(name, *rule)) return IMA_ERROR_OBJECT_NOT_FOUND;
  if (type == IMA_OBJECT_TYPE_TARGET || type == IMA_OBJECT_TYPE_STATIC_DISCOVERY_TARGET) {
    static const KindRule kTargetKind{"Target", true};
    uint32_t parent = 0;
    char parent_name[VEXO_VALUE_LEN];
    if (VEXO_get_parent_tag(tag, &parent) != 0 || !group_name(parent, parent_name) ||
        !is_kind(parent_name, kTargetKind))
      return IMA_ERROR_OBJECT_NOT_FOUND;
  }
  uint32_t check = 0;
  // Tags are renumbered by a rebuild, so the tag may now belong to another node of the same kind,
  // such as LUN1 in place of LUN0. Its path differs, and comparing the check values exposes that.
  if (!path_check_value(tag, check) || check != high) return IMA_ERROR_OBJECT_NOT_FOUND;
  if (owner != state().owner_id) return IMA_ERROR_OBJECT_NOT_FOUND;
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS check_oid(const IMA_OID& oid, uint32_t mask) {
  // Splits the sequence number into its two words: the low one is the tag, the high one the path's
  // check value.
  return CheckParameters(oid.objectType, oid.ownerId, oid_tag(oid),
                         static_cast<uint32_t>(oid.objectSequenceNumber >> 32), mask);
}

}  // namespace vexo::ima
