// The SendTargets answer on arbitrary bytes: read once from a heap copy of
// exactly the input (so a read past its end is caught) and once as the start
// of a zeroed 64,000-byte answer buffer, with the older controllers' cap and
// without; every name and address must stay within what was read.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "backend/iscsi/sendtargets_answer.h"
#include "backend/iscsi/target_nodes.h"
#include "transport/records/iscsi_sendtargets_records.h"

namespace {

void check(const vexo::iscsi::SendTargetsAnswer& a, size_t size) {
  size_t names = 0;
  for (const vexo::iscsi::DiscoveredTarget& t : a.targets) {
    if (t.name.size() > 224) __builtin_trap();
    names += t.name.size();
    vexo::iscsi::storable_target_name(t.name);
    for (const vexo::iscsi::DiscoveredPortal& p : t.portals)
      if (p.address.size() > 39) __builtin_trap();
  }
  if (names > size) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(exact.get(), data, size);
  check(vexo::iscsi::parse_sendtargets_answer({exact.get(), size}, 0xFFFFFFFFu), size);
  std::vector<uint8_t> buffer(kSendTargetsBufferSize, 0);
  std::memcpy(buffer.data(), data, size < buffer.size() ? size : buffer.size());
  check(vexo::iscsi::parse_sendtargets_answer(buffer, 128), buffer.size());
  check(vexo::iscsi::parse_sendtargets_answer(buffer, 0xFFFFFFFFu), buffer.size());
  return 0;
}
