// The engine's umbrella header: its records and internal calls, one header per
// concern. Include the pieces you need in new code; this header stays while
// includes move.
#pragma once

#include "engine/allocator.h"
#include "engine/bit_arrays.h"
#include "engine/conversions.h"
#include "engine/debug_log.h"
#include "engine/dump_helpers.h"
#include "engine/last_status.h"
#include "engine/lock_files.h"
#include "engine/lookup.h"
#include "engine/node_store.h"
#include "engine/persist_params.h"
#include "engine/prop_value.h"
#include "engine/records.h"
#include "engine/start_stop.h"
#include "engine/status_catalogue.h"
#include "engine/validate.h"
