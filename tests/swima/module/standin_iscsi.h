// Stand-ins for the initiator's actions that the plugin runs, for the tests
// of the plugin while the iSCSI backend does not bind them: each changes the
// tree as the real action does (instances and their cached values) and sends
// nothing to the adapter. A name the library already binds keeps its handler.
#pragma once

namespace vexo::test::ima {

// LogicalHBA0 below every iSCSIPhysicalHBA that has none (the backend's
// start-up makes it).
void add_initiators();
// Binds the stand-ins of every still unbound action the plugin runs.
void bind_standin_actions();
void unbind_standin_actions();
// Whether name is bound to a stand-in now.
bool is_standin(const char* name);

}  // namespace vexo::test::ima
