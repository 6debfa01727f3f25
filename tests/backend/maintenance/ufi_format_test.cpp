// The UFI format read from memory: kind and sub-type, the directory search,
// the component tables and the compatibility rules.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/adapter/addressing.h"
#include "backend/maintenance/firmware_file.h"
#include "backend/maintenance/ufi_format.h"
#include "sim/maintenance/image_builder.h"

namespace vexo::maintenance {
namespace {

// Tests the UFI format helpers on images in memory, with no adapter started. The groups follow the
// way an image is taken in: recognise its kind and sub-type, find the directory by its cookie,
// pick components through the tables, and hold kind and revision against the controller.
// header_only makes the small image that kind recognition needs: zeros, the signature, the
// generation character at byte 72 and the support byte at 96, the last two left out when the image
// is too short for them.
std::vector<u8> header_only(char generation, u8 support, size_t size = 128) {
  std::vector<u8> b(size, 0);
  std::memcpy(b.data(), kUfiSignature, kUfiSignatureBytes);
  if (size > 72) b[72] = static_cast<u8>(generation);
  if (size > 96) b[96] = support;
  return b;
}

// On sw3 the support byte 0x10 gives sub-type 4, 0x11 gives 11 and 0x20 gives 3; on Tarquel 0x10
// and 0x20 are passed on as they are and 0x33 leaves the sub-type alone. The character must also
// suit the controller, so '2' is a kind on sw2 and unknown on Tarquel.
TEST(UfiKind, FollowsGenerationCharacterAndSupportByte) {
  struct Case {
    const char* name;
    char generation;
    u8 support;
    u32 controller;
    u32 kind;
    u32 sub_type;  // 0: left as the caller set it
  } cases[] = {
      {"gen 2 on sw2", '2', 0, SW_TYPE_SW2, kKindGen2, 0},
      {"gen 3 on sw2", '3', 0, SW_TYPE_SW2, kKindUnknown, 0},
      {"gen 3, 0x10", '3', 0x10, SW_TYPE_SW3, kKindGen3, 4},
      {"gen 3, 0x11", '3', 0x11, SW_TYPE_SW3, kKindGen3, 11},
      {"gen 3, other", '3', 0x20, SW_TYPE_SW3, kKindGen3, 3},
      {"Tarquel, 0x20", '4', 0x20, SW_TYPE_TARQUEL, kKindTarquel, 0x20},
      {"Tarquel, 0x10", '4', 0x10, SW_TYPE_TARQUEL, kKindTarquel, 0x10},
      {"Tarquel, other byte", '4', 0x33, SW_TYPE_TARQUEL, kKindTarquel, 0},
      {"gen 2 read on Tarquel", '2', 0, SW_TYPE_TARQUEL, kKindUnknown, 0},
      {"unknown character", '9', 0, SW_TYPE_SW3, kKindUnknown, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = header_only(c.generation, c.support);
    u32 sub = 0;
    EXPECT_EQ(ufi_kind(image, c.controller, &sub), c.kind);
    EXPECT_EQ(sub, c.sub_type);
  }
}

TEST(UfiKind, EverySignatureByteCounts) {
  for (size_t i = 0; i < kUfiSignatureBytes; ++i) {
    auto image = header_only('3', 0x11);
    image[i] ^= 0x20;
    u32 sub = 0;
    EXPECT_EQ(ufi_kind(image, SW_TYPE_SW3, &sub), kKindUnknown) << i;
    EXPECT_EQ(ufi_kind(image, SW_TYPE_SW2, &sub), kKindUnknown) << i;
  }
}

TEST(UfiKind, ShortFilesAreNoUfi) {
  u32 sub = 0;
  EXPECT_EQ(ufi_kind(header_only('3', 0x11, 127), SW_TYPE_SW3, &sub), kKindUnknown);
  EXPECT_EQ(ufi_kind(header_only('2', 0, 95), SW_TYPE_SW2, &sub), kKindUnknown);
  // On sw3 127 bytes are too few, but 96 are enough on sw2: they hold the character at 72 and end
  // just before the support byte.
  EXPECT_EQ(ufi_kind(header_only('2', 0, 96), SW_TYPE_SW2, &sub), kKindGen2);
  EXPECT_EQ(ufi_kind({}, SW_TYPE_SW3, &sub), kKindUnknown);
}

TEST(UfiDirectory, FoundOnlyOnA32ByteStepWithAWholeDirectoryBehindIt) {
  const u64 start = 176;
  // Steps of 32 are counted from start, 176, not from the beginning of the file: 272 is on a step,
  // 192 is not. A directory is 2,240 bytes, so a cookie at 240 in a file of 2,479 bytes lacks one
  // byte; 144 is passed over because it lies before start.
  struct Case {
    const char* name;
    u64 cookie_at;
    size_t file_size;
    bool found;
  } cases[] = {
      {"at the start", start, start + 2240, true},
      {"three steps on", start + 96, start + 96 + 2240, true},
      {"off the step", start + 16, start + 16 + 4000, false},
      {"one byte short", start + 64, start + 64 + 2239, false},
      {"before the start", start - 32, start + 4000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> image(c.file_size, 0);
    const auto cookie = directory_cookie();
    std::memcpy(image.data() + c.cookie_at, cookie.data(), cookie.size());
    const auto at = find_directory(image, start, sizeof(ufi_flash_directory));
    EXPECT_EQ(at.has_value(), c.found);
    // Testing at as well keeps a failed check above from reading an empty optional.
    if (c.found && at) {
      EXPECT_EQ(*at, c.cookie_at);
    }
  }
}

TEST(UfiDirectory, ComponentsAreFoundInAllEntriesWhateverTheCount) {
  ufi_flash_directory d{};
  // The count says 2, but entries 5 and 31 must still be found, so the search may not stop at
  // image_count.
  d.image_count = 2;
  d.entries[5].image_type = 0x10;
  d.entries[31].image_type = 0xC0;
  EXPECT_EQ(component_index(d, 0x10), 5u);
  EXPECT_EQ(component_index(d, 0xC0), 31u);
  EXPECT_FALSE(component_index(d, 0xD0));
}

// The tables as the format gives them, entry by entry: a wrong entry flashes
// the wrong place (the simulator's builder shares the tables, so an update
// test alone cannot see one).
TEST(UfiTables, Gen2LayoutInFlashingOrder) {
  // The columns are offset, size, optype and image type. Offsets count from kGen2Base in the file;
  // the image type is 0 here and not compared.
  const FixedComponent want[] = {
      {0x100000, 0x140000, 0, 0}, {0x240000, 0x140000, 9, 0}, {0x380000, 0x140000, 10, 0},
      {0x4C0000, 0x140000, 11, 0}, {0x000000, 0x40000, 1, 0}, {0x700000, 0x40000, 2, 0},
      {0x080000, 0x40000, 8, 0},   {0x780000, 0x40000, 3, 0},
  };
  ASSERT_EQ(gen2_layout().size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(gen2_layout()[i].offset, want[i].offset);
    EXPECT_EQ(gen2_layout()[i].size, want[i].size);
    EXPECT_EQ(gen2_layout()[i].optype, want[i].optype);
  }
  EXPECT_EQ(gen2_layout()[4].optype, kBootOptype);
  // The boot code's CRC is its last four bytes: 0 + 0x40000 - 4 = 0x3FFFC on the flash, and
  // kGen2Base more in the file.
  EXPECT_EQ(kGen2Base + gen2_layout()[4].offset + gen2_layout()[4].size - 4, kGen2BootCrcInFile);
  EXPECT_EQ(gen2_layout()[4].offset + gen2_layout()[4].size - 4, kGen2BootCrcOnFlash);
}

TEST(UfiTables, Gen3LayoutInFlashingOrder) {
  const FixedComponent want[] = {
      {0x200000, 0x200000, 0, 0xA0},  {0x040000, 0x100000, 1, 0xE0},  {0xC00000, 0x80000, 2, 0x22},
      {0xC80000, 0x80000, 3, 0x20},   {0xD00000, 0x80000, 8, 0x21},   {0x400000, 0x200000, 9, 0xB0},
      {0x600000, 0x200000, 10, 0xA2}, {0x800000, 0x200000, 11, 0xB2}, {0xF40000, 0x40000, 13, 0x10},
      {0x140000, 0x40000, 99, 0xC0},
  };
  ASSERT_EQ(gen3_layout().size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gen3_layout()[i].offset, want[i].offset);
    EXPECT_EQ(gen3_layout()[i].size, want[i].size);
    EXPECT_EQ(gen3_layout()[i].optype, want[i].optype);
    // Compared here, unlike for gen 2, because the image type ties a row to what an image
    // contains: 0xE0 brings the row of optype 1.
    EXPECT_EQ(gen3_layout()[i].image_type, want[i].image_type);
  }
  EXPECT_EQ(gen3_layout()[8].optype, kNcsiOptype);
  EXPECT_EQ(gen3_layout()[9].optype, kPhyOptype);
}

TEST(UfiTables, TarquelOptypesOfEntriesThatGiveNone) {
  const std::pair<u32, u32> want[] = {
      {0xA0, 0},  {0xE0, 1},  {0x22, 2},  {0x20, 3},  {0x21, 8},  {0xB0, 9},
      {0x10, 13}, {0xC0, 21}, {0x30, 22}, {0xD0, 18}, {0xD1, 19}, {0xD2, 23},
  };
  for (const auto& [image_type, optype] : want) {
    SCOPED_TRACE(image_type);
    // Compared as an optional, so that the optype 0 of 0xA0 is told apart from a type with no
    // optype.
    EXPECT_EQ(tarquel_optype(image_type), std::optional<u32>(optype));
  }
  // Not flashed on Tarquel, and types the table does not know.
  for (u32 image_type : {0xA2u, 0xB2u, 0x00u, 0x99u, 0xFFu}) EXPECT_FALSE(tarquel_optype(image_type)) << image_type;
}

TEST(UfiTables, DirectoryCookie) {
  const auto cookie = directory_cookie();
  // The NULs sit inside the text, so it is joined from pieces; a string made from one literal
  // would end at the first NUL. 11 + 5 + 16 make 32 bytes.
  EXPECT_EQ(std::string(cookie.begin(), cookie.end()), std::string("*** VD FLAS") + std::string(5, '\0') + "H DIRECTORY *** ");
}

TEST(UfiCompatibility, RevisionRules) {
  // The sub-type bounds the revision: on sw3, 3 takes 0x0F but not 0x10, 4 takes 0x10 but not
  // 0x11, and 11 takes even 0x30. On Tarquel, 0 takes 0 but not 1, and 0x10 takes 0x10 but not
  // 0x11.
  struct Case {
    u32 sw_type;
    u32 sub_type;
    u8 revision;
    bool fits;
  } cases[] = {
      {SW_TYPE_SW3, 3, 0x0F, true},      {SW_TYPE_SW3, 4, 0x0F, true},      {SW_TYPE_SW3, 11, 0x0F, true},
      {SW_TYPE_SW3, 3, 0x10, false},     {SW_TYPE_SW3, 4, 0x10, true},      {SW_TYPE_SW3, 11, 0x10, true},
      {SW_TYPE_SW3, 3, 0x11, false},     {SW_TYPE_SW3, 4, 0x11, false},     {SW_TYPE_SW3, 11, 0x30, true},
      {SW_TYPE_TARQUEL, 0, 0, true},     {SW_TYPE_TARQUEL, 0, 1, false},    {SW_TYPE_TARQUEL, 0x10, 0x10, true},
      {SW_TYPE_TARQUEL, 0x10, 0x11, false}, {SW_TYPE_TARQUEL, 0x20, 0x11, true}, {SW_TYPE_SW2, 0, 0xFF, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(revision_fits(c.sw_type, c.sub_type, c.revision), c.fits)
        << c.sw_type << " sub-type " << c.sub_type << " revision " << int(c.revision);
  EXPECT_TRUE(kind_fits(kKindGen3, SW_TYPE_SW3));
  EXPECT_FALSE(kind_fits(kKindGen3, SW_TYPE_TARQUEL));
  EXPECT_FALSE(kind_fits(kKindUnknown, SW_TYPE_UNKNOWN));
  EXPECT_FALSE(kind_fits(kKindGen3, SW_TYPE_QOP));
}

TEST(FallbackPath, RefusedWhenItWouldNotFitInsteadOfCut) {
  // "/opt/Quorix/Marrowlink/" is 23 characters: 236 more and the NUL fill the 260 bytes.
  EXPECT_EQ(fallback_path(std::string(236, 'a').c_str()), "/opt/Quorix/Marrowlink/" + std::string(236, 'a'));
  // 23 + 237 + 1 = 261, one byte too many; the empty string is the refusal.
  EXPECT_EQ(fallback_path(std::string(237, 'a').c_str()), "");
  EXPECT_EQ(fallback_path(std::string(255, 'a').c_str()), "");
}

TEST(Builder, ImagesPassTheirOwnChecks) {
  const u32 types[] = {0xE0, 0xA0};
  const sim::UfiImage gen3 = sim::gen3_ufi(types, 0x11, "1.2.3.4");
  u32 sub = 0;
  EXPECT_EQ(ufi_kind(gen3.bytes, SW_TYPE_SW3, &sub), kKindGen3);
  // The directory must be found exactly where the builder says it is, since the update tests edit
  // images through that offset.
  EXPECT_EQ(find_directory(gen3.bytes, image_base(2), sizeof(ufi_flash_directory)), gen3.directory);
  const auto entries = sim::default_tarquel_entries();
  const sim::UfiImage tarquel = sim::tarquel_ufi(entries, 0x10, "1.2.3.4");
  EXPECT_EQ(ufi_kind(tarquel.bytes, SW_TYPE_TARQUEL, &sub), kKindTarquel);
  const sim::UfiImage gen2 = sim::gen2_ufi("1.2.3.4");
  EXPECT_EQ(ufi_kind(gen2.bytes, SW_TYPE_SW2, &sub), kKindGen2);
  EXPECT_TRUE(find_directory(gen2.bytes, kGen2Base, kUfiGen2DirectoryBytes));
}

}  // namespace
}  // namespace vexo::maintenance
