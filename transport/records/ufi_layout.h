// The fixed parts of the UFI image format, shared by the library's firmware
// update and the simulator's image builder: the component layouts of
// generations 2 and 3 (in flashing order), the optypes of Tarquel entries
// that give none, and the flash directory's cookie.
#pragma once

#include <array>

#include "engine/hm.h"
#include "transport/records/maintenance_records.h"

// One fixed component: where it lies (from the base offset), its size, the
// optype it is flashed as and, for generation 3, the image type the
// directory must name.
struct ufi_fixed_component {
  u32 offset;
  u32 size;
  u32 optype;
  u32 image_type;  // 0 on generation 2, which names none
};

inline constexpr ufi_fixed_component kUfiGen2Layout[] = {
    {0x100000, 0x140000, 0, 0}, {0x240000, 0x140000, 9, 0}, {0x380000, 0x140000, 10, 0},
    {0x4C0000, 0x140000, 11, 0}, {0x000000, 0x40000, 1, 0}, {0x700000, 0x40000, 2, 0},
    {0x080000, 0x40000, 8, 0},   {0x780000, 0x40000, 3, 0},
};

inline constexpr ufi_fixed_component kUfiGen3Layout[] = {
    {0x200000, 0x200000, 0, 0xA0}, {0x040000, 0x100000, 1, 0xE0}, {0xC00000, 0x80000, 2, 0x22},
    {0xC80000, 0x80000, 3, 0x20},  {0xD00000, 0x80000, 8, 0x21},  {0x400000, 0x200000, 9, 0xB0},
    {0x600000, 0x200000, 10, 0xA2}, {0x800000, 0x200000, 11, 0xB2}, {0xF40000, 0x40000, 13, 0x10},
    {0x140000, 0x40000, 99, 0xC0},
};

// The optype a Tarquel entry without one is flashed as, by its image type;
// 0xA2 and 0xB2 are not flashed on Tarquel.
struct ufi_tarquel_type {
  u32 image_type;
  u32 optype;
};
inline constexpr ufi_tarquel_type kUfiTarquelTypes[] = {
    {0xA0, 0},  {0xE0, 1},  {0x22, 2},  {0x20, 3},  {0x21, 8},  {0xB0, 9},
    {0x10, 13}, {0xC0, 21}, {0x30, 22}, {0xD0, 18}, {0xD1, 19}, {0xD2, 23},
};

// "*** VD FLAS", five zero bytes, "H DIRECTORY *** ".
inline constexpr std::array<u8, kUfiCookieBytes> kUfiCookie = [] {
  std::array<u8, kUfiCookieBytes> c{};
  constexpr char head[] = "*** VD FLAS";
  constexpr char tail[] = "H DIRECTORY *** ";
  for (size_t i = 0; i < 11; ++i) c[i] = static_cast<u8>(head[i]);
  for (size_t i = 0; i < 16; ++i) c[16 + i] = static_cast<u8>(tail[i]);
  return c;
}();
