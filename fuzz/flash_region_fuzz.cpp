// Arbitrary bytes as an iSCSI flash region: the region is read from a heap
// copy of exactly the input (a read past its end is caught), then every edit
// runs on it, and each result must again be a region whose TLVs tile its area
// and whose area is a multiple of 4 once padded.
#include <cstdint>
#include <cstring>
#include <memory>

#include "backend/iscsi/flash_regions.h"

namespace {

using vexo::iscsi::RegionPtr;

void check_region(const iscsi_region* r) {
  if (!r) return;
  const std::span<const uint8_t> area = vexo::iscsi::area_of(r);
  if (!vexo::iscsi::for_each_tlv(area, [](uint8_t, std::span<const uint8_t>) { return true; })) __builtin_trap();
}

void edit(const iscsi_region* r, const session_params& session) {
  RegionPtr bare(VEXO_remove_pad_tlv(r));
  check_region(bare.get());
  RegionPtr padded(VEXO_add_pad_tlv(bare.get()));
  check_region(padded.get());
  if (padded && vexo::iscsi::area_of(padded.get()).size() % 4 != 0) __builtin_trap();
  RegionPtr edited[] = {RegionPtr(VEXO_delete_initiator_chap_tlv(r)), RegionPtr(VEXO_add_initiator_chap_tlv(r, &session)),
                        RegionPtr(VEXO_remove_boot_tlv(r, nullptr, vexo::iscsi::kRemoveAllBootTlvs)),
                        RegionPtr(VEXO_remove_boot_tlv(r, &session, vexo::iscsi::kRemoveSessionBootTlvs))};
  for (const RegionPtr& e : edited) check_region(e.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(exact.get(), data, size);
  RegionPtr region = vexo::iscsi::region_from_bytes({exact.get(), size});
  if (!region) return 0;
  // A boot session to an IPv4 and one to an IPv6 target, both with mutual
  // CHAP, whose names the input's boot TLVs may or may not carry.
  session_params session{};
  session.flags = kSessionBoot | kSessionBootOther;
  std::memcpy(session.target_name, "iqn.fuzz", 8);
  session.connection.chap = 1;
  session.connection.mutual_chap = 1;
  session.connection.initiator_chap_name_length = 4;
  session.connection.initiator_chap_secret_length = 12;
  for (uint8_t ip_type : {1, 16}) {
    session.destination_ip_type = ip_type;
    edit(region.get(), session);
  }
  return 0;
}
