// SCSI answers of a logical unit on arbitrary bytes: the input is cut in three
// (its first four bytes give the cut points) and each piece is read, at its
// own length, as the answer the LUN code receives from the pass-through: a
// standard INQUIRY and serial page, a READ CAPACITY (10) and (16), and a
// REPORT LUNS list whose entries are turned into LUN numbers.
#include <cstdint>
#include <vector>

#include "backend/iscsi/scsi_answers.h"
#include "fuzz/input_slices.h"

namespace {

// Each piece in a buffer of its own size, so reading past it is caught.
std::vector<uint8_t> own(std::span<const uint8_t> piece) { return {piece.begin(), piece.end()}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexo::fuzz::Pieces p;
  if (!vexo::fuzz::cut_in_three(data, size, p)) return 0;
  using namespace vexo::iscsi;
  const std::vector<uint8_t> inquiry = own(p.part[0]), capacity = own(p.part[1]), luns = own(p.part[2]);
  (void)std_inquiry_text(inquiry);
  (void)serial_number_text(inquiry);
  if (const auto c = read_capacity10(capacity)) (void)size_text10(c->bytes());
  if (const auto c = read_capacity16(capacity)) (void)size_text16(c->bytes());
  for (const LunEntry& e : report_luns_entries(luns)) (void)lun_number_text(0, lun_word(e, 0));
  return 0;
}
