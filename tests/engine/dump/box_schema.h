// A small schema of its own for the dump and restore tests and the restore
// fuzzer, built by the real schema builder: an instance Box0 under ROOT, as
// discovery would create it, whose actions create persistent instances the way
// the backend's do.
//
//   Box<n>                          (ROOT, 4 slots)
//     Label   rw string 0..255      Count  rw integer 0..100 "5"
//     Serial  ro "SN-1"
//     Reload  rw string, handler test_dump_reload (tears the tree down and
//             builds it again on every read or write while rebuild is set)
//     Broken  rw, handler test_dump_broken (every read fails)
//     Poison  action (counts its runs)
//     Items   AddItem (Name req string 1..32, Size opt integer 1..10,
//             Note opt string 0..64): creates Item<n> with Name set
//       Item<n>                     (8 slots) Name ro, Color rw list red,green,blue
//         AddPart (Label req string 1..32): creates Part<n>
//         Part<n>                   (4 slots) Label ro, Speed rw integer 1..100 "10"
//     Settings Mode rw list fast,slow "slow"; Apply (Level opt integer 0..9):
//             makes Settings persistent through backend_make_persistent (or
//             rebuilds the tree and fails while rebuild_in_apply is set)
//     Deep1_.../.../Deep8_...       eight nested groups with 40-character names
#pragma once

#include "engine/hm.h"

namespace vexo::test::dump {

struct Counters {
  int poison = 0;
  int apply = 0;
  bool rebuild = false;  // Reload tears the tree down and builds it again
  bool rebuild_in_apply = false;  // so does Apply, before it fails
};
extern Counters counters;

// Registers the handlers of the schema (once) and builds Box0 under ROOT.
hm_node* build_box();

}  // namespace vexo::test::dump
