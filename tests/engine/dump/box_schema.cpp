/*
 * Defines Box0's handlers and the constant tables its nodes are built from. The tables run leaf
 * first, since a parent names its children, and they refer to handlers by string; kHandlers ties
 * those strings to functions, and build_box registers it before building. Running AddItem or
 * AddPart leads back into build() with the matching Kind. Through counters a test steers the
 * handlers and sees what ran.
 */
#include "box_schema.h"

#include "hierarchy/registry.h"
#include "hierarchy/schema.h"

namespace vexo::test::dump {

// A rebuilt tree does not reset this: one Apply before a restart and one during the restore add up
// to 2.
Counters counters;

namespace {

using namespace vexo::schema;

u32 test_dump_reload(hm_node* property, char* buffer, u32 op) {
  if (counters.rebuild) {
    // What the transport does when the host's functions changed under it.
    exit_hm();
    // init_hm brings back the built-in nodes but not Box0, so property belonged to the old tree
    // and must not be touched from here on.
    init_hm();
    vexo_set_last_status(1, "rebuilt");
    return 1;
  }
  return handle_internal_property(property, buffer, op);
}

u32 test_dump_broken(hm_node*, char*, u32) {
  vexo_set_last_status(2, "broken");
  return 1;
}

u32 test_dump_poison(hm_node*, hm_node*, char[6][256]) {
  ++counters.poison;
  return 0;
}

// Declared early because the add handlers build these kinds, while the kinds' own tables name the
// actions that run those handlers.
extern const Kind kItem;
extern const Kind kPart;

u32 test_dump_add_item(hm_node* items, hm_node* action, char params[6][256]) {
  // items is both the parent and the group the action ran on. Size and Note become no property;
  // they go on only in params, which the dump writes as a|3|x.
  hm_node* item = build(kItem, items, items, action, params);
  if (!item) return 1;
  set_prop_val(item, "Name", "%s", params[0]);
  return 0;
}

u32 test_dump_add_part(hm_node* item, hm_node* action, char params[6][256]) {
  hm_node* part = build(kPart, item, item, action, params);
  if (!part) return 1;
  set_prop_val(part, "Label", "%s", params[0]);
  return 0;
}

u32 test_dump_apply(hm_node* settings, hm_node* action, char params[6][256]) {
  ++counters.apply;
  if (counters.rebuild_in_apply) {
    exit_hm();
    init_hm();
    vexo_set_last_status(1, "rebuilt");
    return 1;
  }
  return backend_make_persistent(settings, settings, action, params);
}

const vexo::handlers::Handler kHandlers[] = {
    {"test_dump_reload", test_dump_reload},     {"test_dump_broken", test_dump_broken},
    {"test_dump_poison", test_dump_poison},     {"test_dump_add_item", test_dump_add_item},
    {"test_dump_add_part", test_dump_add_part}, {"test_dump_apply", test_dump_apply},
};

}  // namespace
}  // namespace vexo::test::dump

VEXO_ACTION_OBJECT(ROOT_Box_Poison_action)
VEXO_ACTION_OBJECT(ROOT_Box_Items_AddItem_action)
VEXO_ACTION_OBJECT(ROOT_Box_Items_Item_AddPart_action)
VEXO_ACTION_OBJECT(ROOT_Box_Settings_Apply_action)

namespace vexo::test::dump {
namespace {

constexpr Param kAddPartParams[] = {{REQ, "Label", VALUE_STRING, 1, 32, "", "The part's label."}};
const Action kAddPart{VEXO_OBJECT(ROOT_Box_Items_Item_AddPart_action), "AddPart", "test_dump_add_part", "Adds a part.",
                      kAddPartParams};

const Child kPartChildren[] = {
    Prop{"Label", RO, VALUE_STRING, 0, 32, "", "", kInternal, "The label."},
    Prop{"Speed", RW, VALUE_INTEGER, 1, 100, "10", "", kInternal, "The speed."},
};

const Child kItemChildren[] = {
    Prop{"Name", RO, VALUE_STRING, 0, 32, "", "", kInternal, "The name."},
    Prop{"Color", RW, VALUE_LIST, 0, 0, "red", "red,green,blue", kInternal, "The colour."},
    kAddPart,
};

// The order fixes the slot: params[0] is Name, params[1] Size, params[2] Note. The bounds are
// lengths for a string, values for an integer.
constexpr Param kAddItemParams[] = {
    {REQ, "Name", VALUE_STRING, 1, 32, "", "The item's name."},
    {OPT, "Size", VALUE_INTEGER, 1, 10, "", "The item's size."},
    {OPT, "Note", VALUE_STRING, 0, 64, "", "A note."},
};
const Action kAddItem{VEXO_OBJECT(ROOT_Box_Items_AddItem_action), "AddItem", "test_dump_add_item", "Adds an item.",
                      kAddItemParams};
const Child kItemsChildren[] = {kAddItem};
const Group kItems{"Items", "The items.", nullptr, kItemsChildren};

constexpr Param kApplyParams[] = {{OPT, "Level", VALUE_INTEGER, 0, 9, "", "The level."}};
const Action kApply{VEXO_OBJECT(ROOT_Box_Settings_Apply_action), "Apply", "test_dump_apply", "Applies.", kApplyParams};
const Child kSettingsChildren[] = {
    Prop{"Mode", RW, VALUE_LIST, 0, 0, "slow", "fast,slow", kInternal, "The mode."},
    kApply,
};
const Group kSettings{"Settings", "The settings.", nullptr, kSettingsChildren};

const Action kPoison{VEXO_OBJECT(ROOT_Box_Poison_action), "Poison", "test_dump_poison", "Must never run.", {}};

// Each level adds a slash and 40 characters to the 9 of ROOT/Box0: the path of Deep6 has 9 + 6 *
// 41 = 255, that of Deep7 296.
#define DEEP(n) "Deep" #n "_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
const Group kDeep8{DEEP(8), "Deep.", nullptr, {}};
const Child kDeep7Children[] = {kDeep8};
const Group kDeep7{DEEP(7), "Deep.", nullptr, kDeep7Children};
const Child kDeep6Children[] = {kDeep7};
const Group kDeep6{DEEP(6), "Deep.", nullptr, kDeep6Children};
const Child kDeep5Children[] = {kDeep6};
const Group kDeep5{DEEP(5), "Deep.", nullptr, kDeep5Children};
const Child kDeep4Children[] = {kDeep5};
const Group kDeep4{DEEP(4), "Deep.", nullptr, kDeep4Children};
const Child kDeep3Children[] = {kDeep4};
const Group kDeep3{DEEP(3), "Deep.", nullptr, kDeep3Children};
const Child kDeep2Children[] = {kDeep3};
const Group kDeep2{DEEP(2), "Deep.", nullptr, kDeep2Children};
const Child kDeep1Children[] = {kDeep2};
const Group kDeep1{DEEP(1), "Deep.", nullptr, kDeep1Children};
#undef DEEP

// Dump lines follow this order. Reload stands after Label and Count, so with rebuild set a dump
// still writes those two before reading Reload drops the tree.
const Child kBoxChildren[] = {
    Prop{"Label", RW, VALUE_STRING, 0, 255, "", "", kInternal, "The label."},
    Prop{"Count", RW, VALUE_INTEGER, 0, 100, "5", "", kInternal, "The count."},
    Prop{"Serial", RO, VALUE_STRING, 0, 32, "SN-1", "", kInternal, "The serial number."},
    Prop{"Reload", RW, VALUE_STRING, 0, 32, "", "", "test_dump_reload", "Rebuilds the tree on demand."},
    Prop{"Broken", RW, VALUE_STRING, 0, 32, "", "", "test_dump_broken", "Never reads."},
    kPoison,
    kItems,
    kSettings,
    kDeep1,
};

const Kind kBox{"initialize_Box", "Box", "A box.", 4, nullptr, "", nullptr, kBoxChildren};
// Hangs under the Items group of its Box; kPart, whose group name is empty, sits directly under
// its Item.
const Kind kItem{"initialize_Item", "Item", "An item.", 8, &kBox, "Items", nullptr, kItemChildren};
const Kind kPart{"initialize_Part", "Part", "A part.", 4, &kItem, "", nullptr, kPartChildren};

}  // namespace

hm_node* build_box() {
  // A local static is initialised once per process, so building the box again after a restart does
  // not register the handlers twice.
  static const bool registered = (vexo::handlers::register_handlers(kHandlers), true);
  (void)registered;
  return build(kBox, &ROOT, nullptr, nullptr, nullptr);
}

}  // namespace vexo::test::dump
