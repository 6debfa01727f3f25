// The factory addresses of PCI functions 0 to 7 as the MAC query of kind 9
// answers them (generations 2 and 3, and the reset to the factory address).
#pragma once

#include "backend/adapter/command.h"
#include "engine/hm.h"

namespace vexo::nicfn {

// Sends the kind-9 MAC query to the address and copies PCI function n's
// factory address (n below kFactoryMacFunctions) into mac.
vexo::adapter::CommandResult query_factory_mac(const vexo::adapter::CommandAddress& address, u32 n, u8* mac);

}  // namespace vexo::nicfn
