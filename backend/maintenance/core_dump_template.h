// Templates of the core dump's first component: per ASIC generation, which
// segments are read, how (dead or live dump, compressed, instances, length),
// and the program the firmware runs to produce each segment's data.
//
// The built-in tables hold the rows the firmware's dump interpreter reads,
// with its flags, instances, compression and the segment lengths it gives;
// the programs, and the lengths it leaves open, are this library's own
// placeholders. A firmware's own set is installed through
// set_core_dump_templates.
#pragma once

#include <span>

#include "engine/hm.h"

namespace vexo::maintenance {

struct TemplateRow {
  u32 segment;  // segment id: the row's place in its table
  u8 low_version;
  u8 high_version;
  u8 dead;      // read by a dead dump
  u8 live;      // read by a live dump
  u8 compress;  // zlib-compress the collected data
  u32 highest_instance;
  u32 offset;
  u32 length;      // segment length in bytes
  u32 code_words;  // byte-code length in 32-bit words, the final zero included
  const u32* code;  // none: the row is not used
};

// The tables of one set, each in segment-id order.
struct DumpTemplates {
  std::span<const TemplateRow> sw2;
  std::span<const TemplateRow> sw3;
  std::span<const TemplateRow> tqr;
  std::span<const TemplateRow> qop;
  std::span<const TemplateRow> test;  // the dump types "Test live" and "Test Dead"
};

// The set in use, and the built-in one.
const DumpTemplates& core_dump_templates();
const DumpTemplates& builtin_core_dump_templates();
// Installs another set (kept by the caller); none puts the built-in set back.
void set_core_dump_templates(const DumpTemplates* templates);

}  // namespace vexo::maintenance
