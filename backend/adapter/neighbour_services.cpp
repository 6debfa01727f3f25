// The one place where the adapter backend meets the services of the other
// backends that are not built yet. Each service does nothing and reports
// success; the change that builds a backend replaces its services here by the
// real ones (and deletes them from this file).
#include "backend/adapter/neighbour_services.h"

#include "backend/adapter/host_data.h"

extern "C" {

// ---- function, profile and personality configuration ----
// Already what it will be: the virtual functions come from the NIC driver's VF table.
u32 VEXO_get_nic_logicalhba(hm_node* nic_function, u32 function_index, u32* count, u32 create) {
  i32 vfs = 0;
  VEXO_Get_VF_Info(function_index, &vfs, create, nic_function);
  if (count) *count = vfs > 0 ? static_cast<u32>(vfs) : 0;
  return 0;
}


}  // extern "C"
