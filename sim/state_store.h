// Typed firmware state of one simulated object (a controller, a port or a
// function), one value per type, created with its defaults on first use:
//
//   struct DcbxState { bool willing = true; };
//   DcbxState& s = controller.port(0).state<DcbxState>();
//
// Each area of the firmware keeps its own struct in its own folder of sim/;
// the store only holds them, so areas never share or reinterpret bytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace vexo::sim {

class StateStore {
 public:
  StateStore() = default;
  StateStore(StateStore&&) noexcept = default;
  StateStore& operator=(StateStore&&) noexcept = default;
  // A copy holds copies of every state (a copied controller starts from the
  // same firmware state, never from a shared one).
  StateStore(const StateStore& other) { copy_from(other); }
  StateStore& operator=(const StateStore& other) {
    if (this != &other) {
      slots_.clear();
      copy_from(other);
    }
    return *this;
  }

  // The state of type T, value-initialized on first use.
  template <typename T>
  T& get() {
    const size_t n = slot_number<T>();
    if (n >= slots_.size()) slots_.resize(n + 1);
    std::unique_ptr<Slot>& slot = slots_[n];
    if (!slot) slot = std::make_unique<Held<T>>();
    return static_cast<Held<T>&>(*slot).value;
  }
  // The state of type T if it was ever used, else null.
  template <typename T>
  T* find() {
    const size_t n = slot_number<T>();
    return n < slots_.size() && slots_[n] ? &static_cast<Held<T>&>(*slots_[n]).value : nullptr;
  }
  // Drops the state of type T; the next get() starts from the defaults again.
  template <typename T>
  void reset() {
    const size_t n = slot_number<T>();
    if (n < slots_.size()) slots_[n].reset();
  }

 private:
  struct Slot {
    virtual ~Slot() = default;
    virtual std::unique_ptr<Slot> copy() const = 0;
  };
  template <typename T>
  struct Held final : Slot {
    T value{};
    Held() = default;
    explicit Held(const T& v) : value(v) {}
    std::unique_ptr<Slot> copy() const override { return std::make_unique<Held>(value); }
  };

  // Every type held gets its own slot number, the same in every store of the
  // process, taken on its first use: a lookup is an index, no type name is
  // compared.
  static size_t next_slot_number() {
    static std::atomic<size_t> next{0};
    return next++;
  }
  template <typename T>
  static size_t slot_number() {
    static const size_t n = next_slot_number();
    return n;
  }

  void copy_from(const StateStore& other) {
    slots_.resize(other.slots_.size());
    for (size_t n = 0; n < other.slots_.size(); ++n)
      if (other.slots_[n]) slots_[n] = other.slots_[n]->copy();
  }

  std::vector<std::unique_ptr<Slot>> slots_;  // by slot number; null: never used or reset
};

}  // namespace vexo::sim
