// The CHAP credentials the plugin writes when an IMA call switches CHAP on
// for an object that has none: settings of the installation, never constants
// of the code. The one-way pair answers the target's challenge, the mutual
// pair is the one the target must answer; their secrets must differ (the
// CHAP configuration refuses one secret for both directions).
//
// They live in "/scratch/Quorix/ima_chap_defaults.txt" (below the host root),
// a file of this library's own, mode 0600, read through the safe open:
//   DefaultCHAPName=<name>
//   DefaultCHAPSecret=<secret>
//   DefaultMutualCHAPName=<name>
//   DefaultMutualCHAPSecret=<secret>
// Values are never logged and never returned by a getter.
#pragma once

#include <string>

namespace vexo::ima {

inline constexpr const char* kChapDefaultsPath = "/scratch/Quorix/ima_chap_defaults.txt";

struct ChapPair {
  std::string name;
  std::string secret;
};

class ChapDefaults {
 public:
  ChapDefaults() = default;
  ChapDefaults(const ChapDefaults&) = delete;
  ChapDefaults& operator=(const ChapDefaults&) = delete;
  ~ChapDefaults();  // the secrets are wiped

  // Reads the settings; false (and nothing kept, a line in the plugin log)
  // when the file is missing or unreadable, a value is missing or empty, or
  // the two secrets are equal.
  bool load();
  const ChapPair& one_way() const { return one_way_; }
  const ChapPair& mutual() const { return mutual_; }

 private:
  void wipe();
  ChapPair one_way_;
  ChapPair mutual_;
};

}  // namespace vexo::ima
