#include "backend/maintenance/core_dump_template.h"

#include <iterator>

namespace vexo::maintenance {
namespace {

// Byte code: words 0-14 zero, word 15 the index of the first instruction
// (16: no constants), constants, instructions (operation code in the low
// byte, operands above), a zero word at the end.
#define VEXO_CODE_HEAD 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0

constexpr u32 sw2_000D_pci_cfg[] = {VEXO_CODE_HEAD, 16, 0x00010001, 0x00001002, 0x0000001E, 0};
constexpr u32 sw2_0024_ctx[] = {VEXO_CODE_HEAD, 17, 0x00080000, 0x00000101, 0x00100003, 0x0000001E, 0};
constexpr u32 sw2_0070_uc_stats[] = {VEXO_CODE_HEAD, 16, 0x00440005, 0x0000001E, 0};
constexpr u32 sw2_008C_pqs[] = {VEXO_CODE_HEAD, 16, 0x01100007, 0xFFFC0411, 0x0000001E, 0};

constexpr u32 sw3_000D_pci_cfg[] = {VEXO_CODE_HEAD, 16, 0x00010001, 0x00001002, 0x0000001E, 0};
constexpr u32 sw3_0024_ctx[] = {VEXO_CODE_HEAD, 17, 0x000A8000, 0x00000101, 0x00100003, 0x0000001E, 0};
constexpr u32 sw3_0070_uc_stats[] = {VEXO_CODE_HEAD, 16, 0x00440005, 0x0000001E, 0};
constexpr u32 sw3_0080_ndma_status[] = {VEXO_CODE_HEAD, 16, 0x00200005, 0x0000001E, 0};
constexpr u32 sw3_008C_pqs[] = {VEXO_CODE_HEAD, 16, 0x01100007, 0xFFFC0411, 0x0000001E, 0};

constexpr u32 tqr_000D_pci_cfg[] = {VEXO_CODE_HEAD, 16, 0x00010001, 0x00001002, 0x0000001E, 0};
constexpr u32 tqr_0024_ctx[] = {VEXO_CODE_HEAD, 17, 0x00140000, 0x00000101, 0x00100003, 0x0000001E, 0};
constexpr u32 tqr_0063_txulp0_consel_states[] = {VEXO_CODE_HEAD, 16, 0x00000009, 0x0000001E, 0};
constexpr u32 tqr_0070_uc_stats[] = {VEXO_CODE_HEAD, 16, 0x00440005, 0x0000001E, 0};

constexpr u32 qop_0020_csr[] = {VEXO_CODE_HEAD, 16, 0x00010001, 0x0000001E, 0};
constexpr u32 qop_0024_ctx[] = {VEXO_CODE_HEAD, 17, 0x00200000, 0x00000101, 0x00100003, 0x0000001E, 0};

constexpr u32 test_00D0_audit_delaytime[] = {VEXO_CODE_HEAD, 16, 0x0000000B, 0x0000001E, 0};
constexpr u32 test_00D1_audit_liveonly[] = {VEXO_CODE_HEAD, 16, 0x0000000C, 0x0000001E, 0};
constexpr u32 test_00D2_audit_deadonly[] = {VEXO_CODE_HEAD, 16, 0x0000000D, 0x0000001E, 0};
constexpr u32 test_00D6_audit_instances[] = {VEXO_CODE_HEAD, 16, 0x0000000E, 0x0000001E, 0};

#undef VEXO_CODE_HEAD

// One used row: the word count is the array's own.
template <size_t N>
constexpr TemplateRow row(u32 segment, u8 dead, u8 live, u8 compress, u32 highest, u32 length, const u32 (&code)[N],
                          u8 low = 0, u8 high = 1) {
  return {segment, low, high, dead, live, compress, highest, 0, length, static_cast<u32>(N), code};
}

constexpr TemplateRow kSw2[] = {
    row(0x000D, 1, 0, 0, 0, 0x1000, sw2_000D_pci_cfg),
    row(0x0024, 1, 0, 1, 0, 0x20000, sw2_0024_ctx),
    row(0x0070, 1, 1, 0, 0, 0x44, sw2_0070_uc_stats),
    row(0x008C, 1, 0, 0, 3, 0x110, sw2_008C_pqs),
};
constexpr TemplateRow kSw3[] = {
    row(0x000D, 1, 0, 0, 0, 0x1000, sw3_000D_pci_cfg),
    row(0x0024, 1, 0, 1, 0, 0x2A000, sw3_0024_ctx),
    row(0x0070, 1, 1, 0, 0, 0x44, sw3_0070_uc_stats),
    row(0x0080, 1, 1, 0, 0, 0x20, sw3_0080_ndma_status),
    row(0x008C, 1, 0, 0, 3, 0x110, sw3_008C_pqs),
};
constexpr TemplateRow kTqr[] = {
    row(0x000D, 1, 0, 0, 0, 0x1000, tqr_000D_pci_cfg),
    row(0x0024, 1, 0, 1, 0, 0x30000, tqr_0024_ctx),
    row(0x0063, 0, 0, 0, 0, 0x100, tqr_0063_txulp0_consel_states),  // never read
    row(0x0070, 1, 1, 0, 0, 0x44, tqr_0070_uc_stats),
};
constexpr TemplateRow kQop[] = {
    row(0x0020, 1, 0, 0, 0, 0x800, qop_0020_csr),
    row(0x0024, 1, 0, 1, 0, 0x40000, qop_0024_ctx),
};
constexpr TemplateRow kTest[] = {
    row(0x00D0, 1, 1, 0, 9, 0x40, test_00D0_audit_delaytime, 0, 0),
    row(0x00D1, 0, 1, 0, 0, 0x40, test_00D1_audit_liveonly, 0, 0),
    row(0x00D2, 1, 0, 0, 0, 0x40, test_00D2_audit_deadonly, 0, 0),
    row(0x00D6, 1, 1, 0, 15, 0x10, test_00D6_audit_instances, 0, 0),
};

constexpr DumpTemplates kBuiltin{kSw2, kSw3, kTqr, kQop, kTest};
const DumpTemplates* installed = &kBuiltin;

}  // namespace

const DumpTemplates& core_dump_templates() { return *installed; }
const DumpTemplates& builtin_core_dump_templates() { return kBuiltin; }
void set_core_dump_templates(const DumpTemplates* templates) { installed = templates ? templates : &kBuiltin; }

}  // namespace vexo::maintenance
