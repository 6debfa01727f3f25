// The configured-personality command of the simulated firmware.
#include <algorithm>
#include <cstring>

#include "sim/config/personality_firmware.h"

namespace vexo::sim {
namespace {

// Answers command 1/114 from the text held in the controller's state. The size leaves out the
// terminating null, so actual_length is what tells the reader where the text ends.
void configured_personality(Command& c) {
  const std::string& text = personality(c.controller).configured;
  c.answer_with(text.data(), text.size());
  c.actual_length = static_cast<u32>(text.size());
}

}  // namespace

PersonalityFirmware& personality(Controller& controller) { return controller.state<PersonalityFirmware>(); }

void register_personality_commands(Simulator& sim) { sim.on(1, 114, configured_personality); }

}  // namespace vexo::sim
