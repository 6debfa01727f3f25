// CHAP secrets in the tree. The InitiatorSecret and TargetSecret properties of
// the four Authentication groups (initiator, SendTargets portal, target,
// session) hold the configured secret itself, because the IMA plugin and the
// login code read it back. Whatever writes node values outside the tree (the
// hierarchy dump, the debug log) asks these queries first and leaves the value
// out.
#pragma once

#include "engine/hm.h"

extern "C" {

// Whether property is one of the CHAP secret properties; a link is followed to
// its final target. False for none and for nodes that are not properties.
bool vexo_is_secret_property(const hm_node* property);

// Whether parameter index (0-based, descriptor order) of action carries a CHAP
// secret (the InitiatorSecret and TargetSecret parameters of ConfigureCHAP); a
// link is followed. False for none, non-actions and indices out of range.
bool vexo_is_secret_param(const hm_node* action, i32 index);

}  // extern "C"
