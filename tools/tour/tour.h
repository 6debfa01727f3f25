// The tour: what a first look at the library shows, each step printed as the
// command that does it. The steps of each area live in their own file; the
// driver (tour.cpp) runs the areas in the order a person meets them, each
// area's steps right after the area added them, so an area sees the tree the
// steps before it left.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::cli::tour {

// What a step is there to show. A step that ends otherwise makes the tour fail
// (exit code 1), so that a broken library does not pass for a tour.
enum class Expect {
  kSucceeds,
  kRefused,       // shows how the library refuses
  kAfterSuccess,  // runs only when the step before it succeeded
  // Something that not every adapter does (the DMA test on a Velkor; the
  // restore of a dump on sw2-nic, whose empty semi-volatile MAC address the
  // property's own rule refuses): on an adapter picked with --adapter a failure
  // is shown and the tour goes on; on the tour's own adapters it must succeed.
  kAdapterMayLack,
};

struct Step {
  std::string says;  // the step's title ("" continues the step before)
  std::string command;
  Expect expect = Expect::kSucceeds;
  bool show_tool_calls = false;  // print the host tools the step ran
  bool fresh_adapter = false;    // the library starts again on a fresh adapter first
};

// What the steps of every area share: the nodes found on the simulated
// adapter ("" where it has none) and the list the areas append to.
struct TourContext {
  std::string controller;  // "/Stoneweaver0"
  std::string port;        // the controller's first port
  std::string iscsi;       // the controller's first iSCSI function
  std::vector<Step> steps;

  void add(std::string says, std::string command, Expect expect = Expect::kSucceeds) {
    steps.push_back({std::move(says), std::move(command), expect});
  }
  // Whether the tree has the node at path now; a miss prints nothing.
  bool has(std::string_view path) const;
  // The value of the property at path now ("" when it has none).
  std::string value(std::string_view path) const;
};

// Path of the lowest instance of kind base_name under the group parent_path
// ("" when there is none).
std::string first_instance(const std::string& parent_path, uint32_t parent_tag, const char* base_name);

// The areas, each appending its steps.
void adapter_steps(TourContext& tour);
void property_steps(TourContext& tour);
void port_steps(TourContext& tour);
void diag_steps(TourContext& tour);
void profile_steps(TourContext& tour);
void channel_steps(TourContext& tour);
void nic_attribute_steps(TourContext& tour);
void bandwidth_steps(TourContext& tour);
void vf_steps(TourContext& tour);
void ncsi_steps(TourContext& tour);
void iscsi_steps(TourContext& tour);
void firmware_steps(TourContext& tour);
void maintenance_steps(TourContext& tour);
void ima_steps(TourContext& tour);
void dump_steps(TourContext& tour);

}  // namespace vexo::cli::tour
