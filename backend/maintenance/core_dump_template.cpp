/*
 * Builds the tables that tell a dump which segments of component 1 to read, and with which
 * program. Each table is written once as a row macro and expanded twice: first into one constexpr
 * code array per row, then into the TemplateRow entries that point at those arrays, so a row and
 * its program cannot drift apart. The code arrays must therefore come before the tables. The
 * finished tables are gathered in kBuiltin, and a pointer, at first to kBuiltin, decides which set
 * core_dump_templates hands out. get_byte_code_info in core_dump.cpp walks the chosen rows in
 * table order, which becomes their order in the output file.
 */
#include "backend/maintenance/core_dump_template.h"

#include <iterator>

namespace vexo::maintenance {
namespace {

// Rows: segment id (four hex digits), name, dead-dump and live-dump flags,
// compress flag, highest instance, segment length in bytes. Which rows each
// table holds, their flags and instances are the firmware's, and so are the
// lengths of 000D, 0024, 0070, 0088, 008C, 0100 and 0120, and on tqr of the
// ep_*_dram rows, 0090, 00C4, 0130 and 0150; the other lengths are this
// library's own choice.
//
// The engine rows of the three older tables, the last transmit engine apart
// (on tqr a consel-state row follows each transmit engine).
#define VEXO_EP_ROWS(X, t, dram_highest, dram_length)                                                           \
  X(t, 0040, ep_tpost_dram, 1, 0, 0, dram_highest, dram_length)                                                \
  X(t, 0041, ep_tpost_iram, 1, 0, 0, 0, 0x800)                                                                  \
  X(t, 0042, ep_tpost_stats, 1, 0, 0, 0, 0x80)                                                                  \
  X(t, 0048, ep_tpre_dram, 1, 0, 0, dram_highest, dram_length)                                                 \
  X(t, 0049, ep_tpre_iram, 1, 0, 0, 0, 0x800)                                                                   \
  X(t, 004A, ep_tpre_stats, 1, 0, 0, 0, 0x80)                                                                   \
  X(t, 0050, ep_rxulp0_dram, 1, 0, 0, dram_highest, dram_length)                                               \
  X(t, 0051, ep_rxulp0_iram, 1, 0, 0, 0, 0x800)                                                                 \
  X(t, 0052, ep_rxulp0_stats, 1, 0, 0, 0, 0x80)                                                                 \
  X(t, 0058, ep_rxulp1_dram, 1, 0, 0, dram_highest, dram_length)                                               \
  X(t, 0059, ep_rxulp1_iram, 1, 0, 0, 0, 0x800)                                                                 \
  X(t, 005A, ep_rxulp1_stats, 1, 0, 0, 0, 0x80)                                                                 \
  X(t, 0060, ep_txulp0_dram, 1, 0, 0, dram_highest, dram_length)                                               \
  X(t, 0061, ep_txulp0_iram, 1, 0, 0, 0, 0x800)                                                                 \
  X(t, 0062, ep_txulp0_stats, 1, 0, 0, 0, 0x80)
// Kept apart from VEXO_EP_ROWS so that the tqr table can put its row 0063 between the two transmit
// engines and stay in ascending id order. The dram arguments work as they do there: a highest
// instance of 0 reads one instance, 6 reads seven.
#define VEXO_EP_TXULP1_ROWS(X, t, dram_highest, dram_length)                                                   \
  X(t, 0068, ep_txulp1_dram, 1, 0, 0, dram_highest, dram_length)                                               \
  X(t, 0069, ep_txulp1_iram, 1, 0, 0, 0, 0x800)                                                                 \
  X(t, 006A, ep_txulp1_stats, 1, 0, 0, 0, 0x80)

// The first rows of the three older tables.
#define VEXO_HEAD_ROWS(X, t, ctx_length)                                                                       \
  X(t, 000D, pci_cfg, 1, 0, 0, 0, 0x1000)                                                                       \
  X(t, 000E, vital_registers, 1, 0, 0, 0, 0x100)                                                                \
  X(t, 0010, cause_ue, 1, 0, 0, 0, 0x40)                                                                        \
  X(t, 0020, csr, 1, 0, 0, 0, 0x800)                                                                            \
  X(t, 0024, ctx, 1, 0, 1, 0, ctx_length)                                                                       \
  X(t, 0026, cev, 1, 0, 0, 0, 0x1000)                                                                           \
  X(t, 0028, dt, 1, 0, 0, 0, 0x800)

// A live dump takes four of these rows, 0070 to 0073, as the others carry a live flag of 0. A dead
// dump takes all 36. Highest instances are inclusive, so 13, 1 and 44 mean 14, 2 and 45 instances,
// and a full dead dump comes to 94 segment instances. The names uc_stats and ep_tpost_dram occur
// twice; the segment id in the array name keeps their programs apart, so an id must stay unique
// within its table.
#define VEXO_SW2_ROWS(X)                                                                                       \
  VEXO_HEAD_ROWS(X, sw2, 0x80000)                                                                               \
  VEXO_EP_ROWS(X, sw2, 0, 0x1000)                                                                               \
  VEXO_EP_TXULP1_ROWS(X, sw2, 0, 0x1000)                                                                        \
  X(sw2, 0070, uc_stats, 1, 1, 0, 0, 0x44)                                                                      \
  X(sw2, 0071, uc_stats, 1, 1, 0, 0, 0x44)                                                                      \
  X(sw2, 0072, txp_stats, 1, 1, 0, 0, 0x40)                                                                     \
  X(sw2, 0073, rxf_stats, 1, 1, 0, 0, 0x40)                                                                     \
  X(sw2, 0088, ep_tpost_dram, 1, 0, 0, 13, 0x8000)                                                              \
  X(sw2, 008A, txpb_buffers, 1, 0, 0, 1, 0x1000)                                                                \
  X(sw2, 008C, pqs, 1, 0, 0, 44, 0x110)                                                                         \
  X(sw2, 00B0, txp_txds, 1, 0, 0, 0, 0x2000)                                                                    \
  X(sw2, 0100, ddr, 1, 0, 1, 0, 0x2000000)                                                                      \
  X(sw2, 0120, read_flash, 1, 0, 1, 0, 0x800000)                                                                \
  X(sw2, 0130, eeprom, 1, 0, 0, 0, 0x2000)

// Adds the three dma status rows, which are flagged live as well, so a live dump takes seven rows
// here: 0070 to 0073 and 0080 to 0082. All 41 rows run in a dead dump and give 99 segment
// instances, since rxf_tables, txpb_buffers, pqs and pq2s have 14, 2, 28 and 18. Row 0071 has its
// own name and length here, so rows cannot be copied between tables by id alone.
#define VEXO_SW3_ROWS(X)                                                                                       \
  VEXO_HEAD_ROWS(X, sw3, 0xA8000)                                                                               \
  VEXO_EP_ROWS(X, sw3, 0, 0x1000)                                                                               \
  VEXO_EP_TXULP1_ROWS(X, sw3, 0, 0x1000)                                                                        \
  X(sw3, 0070, uc_stats, 1, 1, 0, 0, 0x44)                                                                      \
  X(sw3, 0071, ptc_stats, 1, 1, 0, 0, 0x40)                                                                     \
  X(sw3, 0072, txp_stats, 1, 1, 0, 0, 0x40)                                                                     \
  X(sw3, 0073, rxf_stats, 1, 1, 0, 0, 0x40)                                                                     \
  X(sw3, 0080, ndma_status, 1, 1, 0, 0, 0x20)                                                                   \
  X(sw3, 0081, rdma_status, 1, 1, 0, 0, 0x20)                                                                   \
  X(sw3, 0082, wdma_status, 1, 1, 0, 0, 0x20)                                                                   \
  X(sw3, 0088, rxf_tables, 1, 0, 0, 13, 0x8060)                                                                 \
  X(sw3, 008A, txpb_buffers, 1, 0, 0, 1, 0x1000)                                                                \
  X(sw3, 008C, pqs, 1, 0, 0, 27, 0x110)                                                                         \
  X(sw3, 008E, pq2s, 1, 0, 0, 17, 0x110)                                                                        \
  X(sw3, 00B0, txp_txds, 1, 0, 0, 0, 0x2000)                                                                    \
  X(sw3, 00C8, qos_settings, 1, 0, 0, 0, 0x100)                                                                 \
  X(sw3, 0100, ddr, 1, 0, 1, 0, 0x4000000)                                                                      \
  X(sw3, 0120, read_flash, 1, 0, 1, 0, 0x1000000)                                                               \
  X(sw3, 0130, eeprom, 1, 0, 0, 0, 0x2000)

// Rows 0063, 006B and 0150 have both flags at 0, so get_byte_code_info skips them in dead and live
// dumps alike; they still get a program and a place in the table. The remaining 55 rows run in a
// dead dump, seven of them also in a live one. Engine dram is read as seven instances of 0x1800
// bytes, 43,008 bytes an engine. Unlike in the two tables above, the eeprom row is compressed, and
// so are pmem_buffs and uc_tag_ram.
#define VEXO_TQR_ROWS(X)                                                                                       \
  VEXO_HEAD_ROWS(X, tqr, 0x140000)                                                                              \
  X(tqr, 0038, ep_lltxulp_dram, 1, 0, 0, 6, 0x1800)                                                             \
  X(tqr, 0039, ep_lltxulp_iram, 1, 0, 0, 0, 0x800)                                                              \
  X(tqr, 003A, ep_lltxulp_stats, 1, 0, 0, 0, 0x80)                                                              \
  VEXO_EP_ROWS(X, tqr, 6, 0x1800)                                                                               \
  X(tqr, 0063, txulp0_consel_states, 0, 0, 0, 0, 0x100)                                                         \
  VEXO_EP_TXULP1_ROWS(X, tqr, 6, 0x1800)                                                                        \
  X(tqr, 006B, txulp1_consel_states, 0, 0, 0, 0, 0x100)                                                         \
  X(tqr, 0070, uc_stats, 1, 1, 0, 0, 0x44)                                                                      \
  X(tqr, 0071, ptc_stats, 1, 1, 0, 0, 0x40)                                                                     \
  X(tqr, 0072, txp_stats, 1, 1, 0, 0, 0x40)                                                                     \
  X(tqr, 0073, rxf_stats, 1, 1, 0, 0, 0x40)                                                                     \
  X(tqr, 0080, ndma_status, 1, 1, 0, 0, 0x20)                                                                   \
  X(tqr, 0081, rdma_status, 1, 1, 0, 0, 0x20)                                                                   \
  X(tqr, 0082, wdma_status, 1, 1, 0, 0, 0x20)                                                                   \
  X(tqr, 0088, rxf_tables, 1, 0, 0, 22, 0x8500)                                                                 \
  X(tqr, 008A, txpb_buffers, 1, 0, 0, 5, 0x1000)                                                                \
  X(tqr, 008C, pqs, 1, 0, 0, 32, 0x110)                                                                         \
  X(tqr, 008E, pq2s, 1, 0, 0, 21, 0x110)                                                                        \
  X(tqr, 0090, pmem_buffs, 1, 0, 1, 1, 0x80000)                                                                 \
  X(tqr, 00B0, txp_txds, 1, 0, 0, 0, 0x2000)                                                                    \
  X(tqr, 00B2, txp_counts, 1, 0, 0, 0, 0x100)                                                                   \
  X(tqr, 00B4, lltxp_ldma_vq, 1, 0, 0, 0, 0x800)                                                                \
  X(tqr, 00C0, wcon_ram, 1, 0, 0, 0, 0x1000)                                                                    \
  X(tqr, 00C4, uc_tag_ram, 1, 0, 1, 0, 0x2000)                                                                  \
  X(tqr, 00C8, qos, 1, 0, 0, 0, 0x100)                                                                          \
  X(tqr, 00CC, rcon_lltxd_sge_pfrag, 1, 0, 0, 0, 0x1000)                                                        \
  X(tqr, 00E0, loceth, 1, 0, 0, 0, 0x800)                                                                       \
  X(tqr, 00E2, ptctags, 1, 0, 0, 0, 0x800)                                                                      \
  X(tqr, 00E4, erxdata, 1, 0, 0, 0, 0x800)                                                                      \
  X(tqr, 0100, ddr, 1, 0, 1, 0, 0x8000000)                                                                      \
  X(tqr, 0120, read_flash, 1, 0, 1, 0, 0x1000000)                                                               \
  X(tqr, 0130, eeprom, 1, 0, 1, 0, 0x10000)                                                                     \
  X(tqr, 0140, arm_sysreg, 1, 0, 0, 0, 0x1000)                                                                  \
  X(tqr, 0142, ddrregs, 1, 0, 0, 0, 0x1000)                                                                     \
  X(tqr, 0150, netc_ram, 0, 0, 1, 0, 0x20000)

// No row is flagged live, so a live dump writes nothing for component 1, yet get_byte_code_info
// still returns 0 because the table itself is not empty. The ddr row, 0x10000000 bytes or 256 MiB,
// is the longest row of all the tables and equals kMaxSegmentLength in core_dump.h; that bound is
// described as following the largest row, so change the two together.
#define VEXO_QOP_ROWS(X)                                                                                       \
  X(qop, 0020, csr, 1, 0, 0, 0, 0x800)                                                                          \
  X(qop, 0024, ctx, 1, 0, 1, 0, 0x200000)                                                                       \
  X(qop, 0100, ddr, 1, 0, 1, 0, 0x10000000)

// Chosen by the dump type text and not by the ASIC, and built to reach the edges of the walk. Row
// 00D1 runs in live dumps alone, 00D2 and 00D8 in dead ones alone, and 00D4 has an odd length of
// 65 bytes. Row 00D6 has 4096 instances, the same number as kMaxSegmentInstances in core_dump.h. A
// live dump makes 4120 segment instances from this table, a dead one 4121.
#define VEXO_TEST_ROWS(X)                                                                                      \
  X(test, 00D0, audit_delaytime, 1, 1, 0, 9, 0x40)                                                              \
  X(test, 00D1, audit_liveonly, 0, 1, 0, 0, 0x40)                                                               \
  X(test, 00D2, audit_deadonly, 1, 0, 0, 0, 0x40)                                                               \
  X(test, 00D3, audit_data, 1, 1, 0, 0, 0x100)                                                                  \
  X(test, 00D4, audit_oddlength, 1, 1, 0, 0, 0x41)                                                              \
  X(test, 00D6, audit_instances, 1, 1, 0, 4095, 0x10)                                                           \
  X(test, 00D7, audit_smallwrites, 1, 1, 0, 0, 0x40)                                                            \
  X(test, 00D8, audit_pcisizes, 1, 0, 0, 0, 0x40)                                                               \
  X(test, 00D9, audit_variables, 1, 1, 0, 0, 0x40)                                                              \
  X(test, 00DA, audit_longcode, 1, 1, 0, 0, 0x40)                                                               \
  X(test, 00DB, audit_nodata, 1, 1, 0, 0, 0x40)                                                                 \
  X(test, 00DC, audit_badstatus, 1, 1, 0, 0, 0x40)                                                              \
  X(test, 00DD, audit_lengthsstatuses, 1, 1, 0, 5, 0x40)

// Byte code, one array per row, named <table>_<segment id>_<name>: words 0-14
// zero, word 15 the index of the first instruction (18: two constants, the
// segment id and its length), the instructions (operation code in the low
// byte, operands above), a zero word at the end. These programs are the
// library's own placeholders in the interpreter's form.
#define VEXO_PROGRAM(t, id, name, dead, live, compress, highest, length)                                        \
  constexpr u32 t##_##id##_##name[] = {0,    0,      0,          0,          0,          0,          0,          \
                                       0,    0,      0,          0,          0,          0,          0,          \
                                       0,    18,     0x##id,     length,     0x00000101, 0x00010201, 0x00020103, \
                                       0x1E, 0};
// Expands the rows for the first time, into the code arrays. The row for 000D on sw2 becomes
// sw2_000D_pci_cfg, 23 words long, with 0x000D in word 16 and 0x1000 in word 17. Ids are written
// without 0x because they are pasted both into the array name and behind 0x; standing alone, 0040
// would be octal and 0088 would not compile. The length in the program and the length in the row
// come from the same macro argument, so an edit changes both.
VEXO_SW2_ROWS(VEXO_PROGRAM)
VEXO_SW3_ROWS(VEXO_PROGRAM)
VEXO_TQR_ROWS(VEXO_PROGRAM)
VEXO_QOP_ROWS(VEXO_PROGRAM)
VEXO_TEST_ROWS(VEXO_PROGRAM)
#undef VEXO_PROGRAM

// One used row: the word count is the array's own.
template <size_t N>
constexpr TemplateRow row(u32 segment, u8 dead, u8 live, u8 compress, u32 highest, u32 length, const u32 (&code)[N],
                          u8 low, u8 high) {
  // The values are given by position and must follow the order of TemplateRow's fields. The 0
  // between highest and length is the row's offset, so the built-in rows are read from the start
  // of their segment. N is deduced from the array reference, which spares a hand-kept count: the
  // 23-word programs above give 23, and get_segment copies that many words, 92 bytes, into the
  // request.
  return {segment, low, high, dead, live, compress, highest, 0, length, static_cast<u32>(N), code};
}

// The four ASIC tables carry versions 0 and 1, the test table 0 and 0.
#define VEXO_ROW(t, id, name, dead, live, compress, highest, length) \
  row(0x##id, dead, live, compress, highest, length, t##_##id##_##name, 0, 1),
// Differs from VEXO_ROW in the last argument alone, the high version, which ends up in the header
// of each segment written. The comma at the end separates the rows; the one left after the last
// row is allowed in an initialiser list.
#define VEXO_TEST_ROW(t, id, name, dead, live, compress, highest, length) \
  row(0x##id, dead, live, compress, highest, length, t##_##id##_##name, 0, 0),
// The second expansion of the same row lists. Array sizes come from the rows, so a row added to a
// macro needs no other change here. The entries hold pointers to the code arrays, which are
// constants with static storage and outlive any dump.
constexpr TemplateRow kSw2[] = {VEXO_SW2_ROWS(VEXO_ROW)};
constexpr TemplateRow kSw3[] = {VEXO_SW3_ROWS(VEXO_ROW)};
constexpr TemplateRow kTqr[] = {VEXO_TQR_ROWS(VEXO_ROW)};
constexpr TemplateRow kQop[] = {VEXO_QOP_ROWS(VEXO_ROW)};
// Uses its own row macro because of its versions. Expanding it with VEXO_ROW would compile just as
// well, but would put high version 1 into the segment headers of test dumps.
constexpr TemplateRow kTest[] = {VEXO_TEST_ROWS(VEXO_TEST_ROW)};
#undef VEXO_ROW
#undef VEXO_TEST_ROW

// Given by position, so the order must match the fields template_for picks from. The arrays for
// sw2 to qop share one type, so exchanging two of them would compile and quietly dump one ASIC
// with the rows of another.
constexpr DumpTemplates kBuiltin{kSw2, kSw3, kTqr, kQop, kTest};
// The one changeable state in this file, shared by the whole process. Its initial value is the
// address of a constant, so it is in place before any dynamic initialiser runs. Change it between
// dumps and not during one: get_byte_code_info holds a span into the table it started with until
// its walk is over.
const DumpTemplates* installed = &kBuiltin;

}  // namespace

// Looks the pointer up at the time of the call, so a dump uses whichever set is installed when
// template_for asks. The pointer is never null, which makes the dereference valid without a check.
const DumpTemplates& core_dump_templates() { return *installed; }
// Gives the built-in set even while another is installed, for instance as a base for a changed
// copy.
const DumpTemplates& builtin_core_dump_templates() { return kBuiltin; }
// Stores the pointer and copies nothing, so the caller's object, along with the rows and programs
// it refers to, must live until another set is installed and no dump uses the old one. Null brings
// the built-in tables back, which keeps the pointer from ever being null.
void set_core_dump_templates(const DumpTemplates* templates) { installed = templates ? templates : &kBuiltin; }

}  // namespace vexo::maintenance
