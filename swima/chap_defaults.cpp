// Reading the default CHAP settings of the installation.
#include "swima/chap_defaults.h"

#include <string.h>

#include <string_view>
#include <vector>

#include "host/safe_file.h"
#include "swima/plugin.h"

namespace vexo::ima {
namespace {

// A CHAP name or secret fits one 256-byte action slot.
constexpr size_t kMaxLine = 300;
// 255 characters leave the last byte of a slot for the NUL.
constexpr size_t kMaxValue = 255;

// The bytes are overwritten first because clear() resets the length and need not erase the
// characters.
void wipe_string(std::string& s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

}  // namespace

ChapDefaults::~ChapDefaults() { wipe(); }

void ChapDefaults::wipe() {
  wipe_string(one_way_.name);
  wipe_string(one_way_.secret);
  wipe_string(mutual_.name);
  wipe_string(mutual_.secret);
}

bool ChapDefaults::load() {
  // A repeated load starts empty, so a key gone from the file fails the check below instead of
  // keeping its earlier value.
  wipe();
  std::vector<std::string> lines;
  if (!vexo::host::read_lines(kChapDefaultsPath, kMaxLine, lines)) return false;
  struct Key {
    std::string_view name;
    std::string* value;
  };
  const Key keys[] = {{"DefaultCHAPName", &one_way_.name},
                      {"DefaultCHAPSecret", &one_way_.secret},
                      {"DefaultMutualCHAPName", &mutual_.name},
                      {"DefaultMutualCHAPSecret", &mutual_.secret}};
  for (std::string& line : lines) {
    const std::string_view text(line);
    const size_t equals = text.find('=');
    if (equals != std::string_view::npos) {
      // The key is the exact text before the first '=', so "DefaultCHAPSecret=ab=cd" gives
      // "ab=cd"; of repeated keys the last one counts.
      for (const Key& key : keys)
        if (text.substr(0, equals) == key.name) key.value->assign(text.substr(equals + 1));
    }
    wipe_string(line);
  }
  // A value above 255 characters fails too, and one bad value drops all four.
  bool ok = one_way_.secret != mutual_.secret;
  for (const Key& key : keys) ok = ok && !key.value->empty() && key.value->size() <= kMaxValue;
  if (!ok) {
    wipe();
    ppdebug("no default CHAP settings configured\n");
  }
  return ok;
}

}  // namespace vexo::ima
