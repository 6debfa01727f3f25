// Typed firmware state of one simulated object (a controller, a port or a
// function), one value per type, created with its defaults on first use:
//
//   struct DcbxState { bool willing = true; };
//   DcbxState& s = controller.port(0).state<DcbxState>();
//
// Each area of the firmware keeps its own struct in its own folder of sim/;
// the store only holds them, so areas never share or reinterpret bytes.
#pragma once

#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>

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
    std::unique_ptr<Slot>& slot = slots_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<Held<T>>();
    return static_cast<Held<T>&>(*slot).value;
  }
  // The state of type T if it was ever used, else null.
  template <typename T>
  T* find() {
    auto it = slots_.find(std::type_index(typeid(T)));
    return it == slots_.end() ? nullptr : &static_cast<Held<T>&>(*it->second).value;
  }
  // Drops the state of type T; the next get() starts from the defaults again.
  template <typename T>
  void reset() {
    slots_.erase(std::type_index(typeid(T)));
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

  void copy_from(const StateStore& other) {
    for (const auto& [type, slot] : other.slots_) slots_.emplace(type, slot->copy());
  }

  std::map<std::type_index, std::unique_ptr<Slot>> slots_;
};

}  // namespace vexo::sim
