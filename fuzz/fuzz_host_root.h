// A fresh private host root for a fuzz target, below its build folder, with
// the host's fixed folders made inside it: one per fuzzing process.
#pragma once

#include <string>

#include "host_root_per_process.h"

inline void start_fuzz_host_root(const std::string& root) { vexo::fuzz::start_process_root(root.c_str()); }
