/*
 * Holds the two registered queries in one shared record and answers false for a query that is not
 * set.
 */
#include "engine/secret_marks.h"

namespace vexo {
namespace {
SecretMarks g_marks;
}  // namespace

void set_secret_marks(const SecretMarks& marks) { g_marks = marks; }

bool is_secret_property(const hm_node* property) { return g_marks.property && g_marks.property(property); }

bool is_secret_param(const hm_node* action, i32 index) { return g_marks.param && g_marks.param(action, index); }

}  // namespace vexo
