// A stand-in for the host's IMA library: loads the plugin's test module with
// dlopen, resolves every IMA entry point the library exports, starts the
// plugin with an owner id and calls it as the host does. Every output record
// is handed out pre-filled with a sentinel byte between guard bytes, so a test
// sees each byte the plugin wrote, and none may land outside the record.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/test_root.h"
#include "swima/ima_types.h"

namespace vexo::test {

inline constexpr unsigned char kSentinel = 0xA5;

// One output record of type T with guard bytes on both sides.
template <typename T, size_t Size = sizeof(T)>
class Guarded {
 public:
  static constexpr size_t kGuard = 64;
  Guarded() : bytes_(kGuard + Size + kGuard, kSentinel) {}
  T* get() { return reinterpret_cast<T*>(bytes_.data() + kGuard); }
  unsigned char* record() { return bytes_.data() + kGuard; }
  bool guards_intact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (bytes_[i] != kSentinel || bytes_[kGuard + Size + i] != kSentinel) return false;
    return true;
  }
  // Bytes [from, to) of the record still hold the sentinel.
  bool untouched(size_t from, size_t to) const {
    for (size_t i = from; i < to; ++i)
      if (bytes_[kGuard + i] != kSentinel) return false;
    return true;
  }
  template <typename F>
  F at(size_t offset) const {
    F v;
    std::memcpy(&v, bytes_.data() + kGuard + offset, sizeof v);
    return v;
  }

 private:
  std::vector<unsigned char> bytes_;
};

class ImaHost {
 public:
  // The process's one host (the module is loaded once).
  static ImaHost& instance();

  // Installs the fixture in root, IMA_VMW_PluginInit(owner), then an initiator
  // on every iSCSI function and (standins) the stand-in initiator actions.
  void start(const TestRoot& root, const char* fixture, IMA_UINT owner, bool standins = true);
  // IMA_VMW_PluginCleanup until the plugin is closed, and the fixture away.
  void stop();

  // An entry point or hook by name (fails the test when missing).
  template <typename F>
  F* fn(const char* name) {
    return reinterpret_cast<F*>(symbol(name));
  }
  void* symbol(const char* name);
  const std::map<std::string, void*>& entry_points() const { return entry_points_; }

  // A list call (IMA_OID_LIST**): the ids, copied, and the list released with
  // the plugin's IMA_FreeMemory. *status gets the result; on failure the
  // host's pointer must be left as it was.
  std::vector<IMA_OID> list(const char* entry, const IMA_OID& oid, IMA_STATUS* status = nullptr);
  std::vector<IMA_OID> list(const char* entry, IMA_STATUS* status = nullptr);
  void free_memory(void* block);

  // The tag of a group by path ("Stoneweaver0/iSCSIPhysicalHBA0"), through
  // the module's management interface; 0xFFFFFFFF when missing.
  uint32_t tag(const std::string& path);
  // A property value of the group at path.
  std::string value(const std::string& path, const char* property);

  // The id the plugin issues for (type, group at path), through a list call
  // when possible; here built as the plugin builds it: the path check value
  // (CRC-32 of the path) in the high word.
  IMA_OID oid(IMA_OBJECT_TYPE type, const std::string& path, IMA_UINT owner);
  IMA_UINT owner() const { return owner_; }

 private:
  ImaHost();
  void* module_ = nullptr;
  std::map<std::string, void*> entry_points_;
  IMA_UINT owner_ = 0;
  bool started_ = false;
};

}  // namespace vexo::test
