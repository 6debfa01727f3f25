// Value, action and refresh calls: checks, validation with its statuses, and
// the caller's buffers (never written past length, never rewritten).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "hand_tree.h"

namespace vexo::test {
namespace {

// Builds a small group of hand-made nodes and drives it through the tag-based calls, with
// recording handlers at the far end. A call either passes its checks and reaches a handler, which
// notes its input and returns g_result, or is refused and leaves a status that last_code and
// last_message read back. Refusal tests put a marker in a recording global first, so a marker
// still in place proves that the handler did not run. The globals outlive a test: SetUp resets
// g_seen and g_result, and the others get their values inside the test that reads them.
std::string g_seen;  // what the last handler received
// Returned by both recording handlers, so a non-zero value shows whether the library passes a
// handler's result on unchanged.
u32 g_result = 0;

// A write is recorded but not stored in val, so this handler goes on answering reads with the text
// the node was built with.
u32 recording_handler(hm_node* p, char* buffer, u32 op) {
  if (op == PROP_OP_SET) g_seen = buffer;
  if (op == PROP_OP_GET) strcpy(buffer, p->u.prop->val);
  return g_result;
}

// All 256 bytes are filled, so the read has to find the end by itself and supply the NUL for the
// caller.
u32 flooding_handler(hm_node*, char* buffer, u32) {
  memset(buffer, 'f', 256);  // a full buffer without NUL
  return 0;
}

std::string g_params[6];
// Holds the value vexo_internal_new_tags had while the action ran. The pointer is null again after
// the call, so it has to be caught from inside the handler.
u32* g_tags_during = nullptr;
u32 recording_action(hm_node*, hm_node*, char params[6][256]) {
  for (int i = 0; i < 6; ++i) g_params[i] = params[i];
  g_tags_during = vexo_internal_new_tags;
  return g_result;
}

int g_refreshes = 0;
// Returns 1 and sets status 77 so that the test can tell the two apart: the refresh call drops the
// result and keeps the status.
u32 counting_refresh(hm_node*) {
  ++g_refreshes;
  vexo_set_last_status(77, "refreshed");
  return 1;
}

// The two required parameters come first, then the two optional ones; slots 4 and 5 stay zeroed.
// The last two numbers are a length range for text and a value range for integers: Name takes 1 to
// 32 characters, Count a number from 1 to 9.
hm_action make_action(hm_action_handler handler) {
  hm_action a = {};
  a.handler = handler;
  a.param_count = 4;
  a.params[0] = {1, "Name", "", VALUE_STRING, "", 1, 32};
  a.params[1] = {1, "Count", "", VALUE_INTEGER, "", 1, 9};
  a.params[2] = {0, "Address", "", VALUE_IPADDR, "", 0, 0};
  a.params[3] = {0, "Limit", "", VALUE_INTEGER, "", 0, 100};
  return a;
}
hm_action g_action = make_action(recording_action);
// Without a handler the call fails with 1 and no status, although the node itself is a valid
// action.
hm_action g_unbound = make_action(nullptr);

// G holds a property for each kind of value check, plus Fixed, which is read-only, and Bare, which
// has no handler. Other is an empty group for the wrong-parent cases.
class Values : public EngineTest {
 protected:
  // The recording globals are cleared last, so nothing left over from an earlier test can pass for
  // a result of this one.
  void SetUp() override {
    EngineTest::SetUp();
    g = add_group(&ROOT, "G");
    name = add_property(g, "Name", "initial", PROP_WRITABLE, VALUE_STRING, 1, 32, "", recording_handler);
    state = add_property(g, "State", "Enabled", PROP_WRITABLE, VALUE_LIST, 0, 0, "Enabled,Disabled", recording_handler);
    addr = add_property(g, "Addr", "", PROP_WRITABLE, VALUE_IPADDR, 0, 0, "", recording_handler);
    level = add_property(g, "Level", "", PROP_WRITABLE, VALUE_INTEGER, 1, 4094, "", recording_handler);
    fixed = add_property(g, "Fixed", "ro", PROP_READONLY);
    bare = add_property(g, "Bare", "cached", PROP_WRITABLE, VALUE_STRING, 0, 255, "", nullptr);
    act = add_action(g, "Act", &g_action);
    unbound = add_action(g, "Unbound", &g_unbound);
    other = add_group(&ROOT, "Other");
    g_seen.clear();
    g_result = 0;
  }
  // Counts the NUL in the length, so "abc" goes out as 4 bytes. The copy is there because the call
  // takes a writable buffer.
  u32 set(hm_node* p, const char* text) {
    std::string copy(text);
    return VEXO_set_property_val(g->tag, p->tag, copy.data(), static_cast<i32>(copy.size() + 1));
  }
  // A slot holding the single byte 0xFF marks its parameter as not given. That differs from an
  // empty text, which is a given value and gets checked. The last two default to not given because
  // the action declares them optional.
  void params(const char* a, const char* b, const char* c = "\xFF", const char* d = "\xFF") {
    const char* in[4] = {a, b, c, d};
    memset(slots, 0, sizeof slots);
    for (int i = 0; i < 4; ++i) strcpy(slots[i], in[i]);
  }

 public:
  // These must be public: the test bodies are derived classes, and C++ does not let them form
  // &Values::state from a protected member of the base.
  hm_node *g, *name, *state, *addr, *level, *fixed, *bare, *act, *unbound, *other;
  char slots[6][256];
};

TEST_F(Values, ReadCopiesAtMostLengthMinusOne) {
  char buffer[16];
  memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(VEXO_get_property_val(g->tag, name->tag, buffer, 5), 0u);
  // Length 5 leaves room for four characters and the NUL at index 4; the '#' at index 5 shows that
  // nothing was written beyond.
  EXPECT_EQ(std::string(buffer, 6), std::string("init\0#", 6));
  EXPECT_EQ(VEXO_get_property_val(g->tag, name->tag, buffer, 1), 0u);
  EXPECT_EQ(buffer[0], '\0');
  // Length 1 has room for the NUL alone, so the 'n' of the previous read is still there.
  EXPECT_EQ(buffer[1], 'n');
  // The accepted lengths run from 1 to 256. Outside them the call fails and leaves even the first
  // byte alone.
  for (i32 bad : {0, -1, 257, 300}) {
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(VEXO_get_property_val(g->tag, name->tag, buffer, bad), 1u) << bad;
    EXPECT_EQ(buffer[0], '#');
  }
  hm_node* flood = add_property(g, "Flood", "", PROP_READONLY, VALUE_STRING, 0, 255, "", flooding_handler);
  auto exact = std::make_unique<char[]>(8);  // exactly what the caller said it has
  EXPECT_EQ(VEXO_get_property_val(g->tag, flood->tag, exact.get(), 8), 0u);
  EXPECT_STREQ(exact.get(), "fffffff");
  char full[256];
  EXPECT_EQ(VEXO_get_property_val(g->tag, flood->tag, full, 256), 0u);
  EXPECT_EQ(strlen(full), 255u);
}

TEST_F(Values, ReadChecksGroupAndLinks) {
  char buffer[256];
  EXPECT_EQ(VEXO_get_property_val(0, 1, buffer, 256), 0u);
  EXPECT_STREQ(buffer, "0");
  // A stale status is planted so that the 0 read after the failed call shows the call cleared it.
  // Property 1 belongs to ROOT, not to Other.
  vexo_set_last_status(5, "x");
  EXPECT_EQ(VEXO_get_property_val(other->tag, 1, buffer, 256), 1u);
  EXPECT_EQ(last_code(), 0u);
  EXPECT_EQ(VEXO_get_property_val(g->tag, act->tag, buffer, 256), 1u);
  EXPECT_EQ(VEXO_get_property_val(name->tag, name->tag, buffer, 256), 1u);
  EXPECT_EQ(VEXO_get_property_val(g->tag, 999, buffer, 256), 1u);
  EXPECT_EQ(VEXO_get_property_val(g->tag, name->tag, nullptr, 256), 1u);
  hm_node* to_name = create_link(g, "ToName", name, nullptr, nullptr, nullptr);
  hm_node* to_g = create_link(&ROOT, "ToG", g, nullptr, nullptr, nullptr);
  // Both tags are links here, and both are resolved before the property is looked for in its
  // group.
  EXPECT_EQ(VEXO_get_property_val(to_g->tag, to_name->tag, buffer, 256), 0u);
  EXPECT_STREQ(buffer, "initial");
  // The link itself sits in G, but the parent check is made on its target, so the read is refused.
  hm_node* stray = create_link(g, "Stray", get_node(1), nullptr, nullptr, nullptr);  // target under ROOT
  EXPECT_EQ(VEXO_get_property_val(g->tag, stray->tag, buffer, 256), 1u);
  EXPECT_EQ(VEXO_get_property_val(g->tag, bare->tag, buffer, 256), 0u);
  EXPECT_STREQ(buffer, "cached");
}

TEST_F(Values, WriteValidatesThenHandsOver) {
  // List entries match without regard to case, and the handler gets the client's spelling rather
  // than the one in the list.
  EXPECT_EQ(set(state, "disabled"), 0u);
  EXPECT_EQ(g_seen, "disabled");  // as the client wrote it
  g_result = 5;
  EXPECT_EQ(set(name, "abc"), 5u);  // the handler's result unchanged
  g_result = 0;

  // Each row names its node by member pointer, applied to the fixture below. 4294967297 is 2^32 +
  // 1 and would become 1, a valid Level, if it were cut to 32 bits; it has to be refused as out of
  // range. The trailing blank in "Enabled " is not trimmed, so no list entry matches.
  struct {
    hm_node* Values::*prop;
    const char* value;
    u32 code;
    const char* message;
  } const refused[] = {
      {&Values::state, "Enabled ", 6, "Invalid value."},
      {&Values::name, "", 8, "Number of characters should be from 1 to 32."},
      {&Values::level, "4095", 7, "Value out of range. Valid range is from 1 to 4094."},
      {&Values::level, "4294967297", 7, "Value out of range. Valid range is from 1 to 4094."},
      {&Values::addr, "1::2::3", 6, "Invalid value."},
      {&Values::fixed, "x", 10, "Read only property"},
  };
  for (const auto& r : refused) {
    g_seen = "untouched";
    EXPECT_EQ(set(this->*r.prop, r.value), 1u) << r.value;
    u32 code = 0;
    EXPECT_EQ(last_message(&code), r.message) << r.value;
    EXPECT_EQ(code, r.code) << r.value;
    EXPECT_EQ(g_seen, "untouched");
  }
  // A valid value for a property without a handler gives 3 and no status, unlike the refusals
  // above, which give 1 and a status.
  EXPECT_EQ(set(bare, "v"), 3u);
  EXPECT_EQ(last_code(), 0u);
}

TEST_F(Values, WriteChecksArguments) {
  char v[] = "abc";
  EXPECT_EQ(VEXO_set_property_val(g->tag, name->tag, v, 257), 1u);
  EXPECT_EQ(VEXO_set_property_val(other->tag, name->tag, v, 4), 1u);
  EXPECT_EQ(VEXO_set_property_val(g->tag, act->tag, v, 4), 1u);
  EXPECT_EQ(VEXO_set_property_val(name->tag, name->tag, v, 4), 1u);
  EXPECT_EQ(VEXO_set_property_val(g->tag, name->tag, nullptr, 4), 1u);
  EXPECT_EQ(last_code(), 0u);
  hm_node* to_state = create_link(g, "ToState", state, nullptr, nullptr, nullptr);
  // The write follows the link and is checked against the target's list: "abc" is neither Enabled
  // nor Disabled, hence status 6.
  EXPECT_EQ(VEXO_set_property_val(g->tag, to_state->tag, v, 4), 1u);
  EXPECT_EQ(last_code(), 6u);
}

// The IPv6 form reaches the handler; the caller's buffer, exactly as long as
// its text, is neither rewritten nor overrun.
TEST_F(Values, IPv6RewriteWorksOnAPrivateCopy) {
  // With its NUL this text takes 8 bytes while the full form has 39 characters, so expanding it in
  // place would run over the caller's heap buffer.
  const char text[] = "fe80::1";
  auto value = std::make_unique<char[]>(sizeof text);
  memcpy(value.get(), text, sizeof text);
  EXPECT_EQ(VEXO_set_property_val(g->tag, addr->tag, value.get(), sizeof text), 0u);
  EXPECT_EQ(g_seen, "FE80:0000:0000:0000:0000:0000:0000:0001");
  EXPECT_STREQ(value.get(), text);
}

TEST_F(Values, ValueWithoutNulIsRefusedWithTheLengthMessage) {
  char value[256];
  memset(value, 'a', sizeof value);
  EXPECT_EQ(VEXO_set_property_val(g->tag, name->tag, value, 256), 1u);
  EXPECT_EQ(last_message(), "Number of characters should be from 1 to 32.");
  EXPECT_EQ(last_code(), 8u);
  // Level is an integer with no length range of its own, so the message gives 0 to 255, the
  // general limit for a value's text.
  EXPECT_EQ(VEXO_set_property_val(g->tag, level->tag, value, 256), 1u);
  EXPECT_EQ(last_message(), "Number of characters should be from 0 to 255.");
  EXPECT_EQ(g_seen, "");
}

// A write reads no byte past `length`: each buffer is exactly `length` bytes
// on the heap, so a read past it is an overrun under the sanitizers.
TEST_F(Values, WriteReadsAtMostLengthBytes) {
  const struct {
    const char* bytes;  // the buffer's content, `length` bytes (no NUL unless given)
    i32 length;
    u32 result;
    const char* seen;
  } cases[] = {
      {"x", 1, 0, "x"},         // one byte, no NUL: the value is that byte
      {"abc", 3, 0, "abc"},     // cut where the buffer ends
      {"ab\0cd", 5, 0, "ab"},   // the NUL inside ends it
      {"q", 0, 1, ""},          // a length below 1 is refused, as a read's is, and nothing read
      {"q", -7, 1, ""},
  };
  for (const auto& c : cases) {
    g_seen.clear();
    // The refused lengths 0 and -7 still need a real buffer, so one byte is allocated for them.
    const size_t size = static_cast<size_t>(c.length < 1 ? 1 : c.length);
    std::unique_ptr<char[]> buffer(new char[size]);
    memcpy(buffer.get(), c.bytes, size);
    EXPECT_EQ(VEXO_set_property_val(g->tag, name->tag, buffer.get(), c.length), c.result) << c.bytes;
    EXPECT_EQ(g_seen, c.seen) << c.bytes;
  }
}

TEST_F(Values, ActionParametersInOrder) {
  struct {
    const char* a;
    const char* b;
    const char* c;
    const char* d;
    u32 code;
    const char* message;
  } const refused[] = {
      {"\xFF", "\xFF", "\xFF", "\xFF", 9, "Name: Parameter missing."},  // the second is not looked at
      {"n", "\xFF", "\xFF", "\xFF", 9, "Count: Parameter missing."},
      {"", "1", "\xFF", "\xFF", 8, "Name: Number of characters should be from 1 to 32."},
      {"n", "10", "\xFF", "\xFF", 7, "Count: Value out of range. Valid range is from 1 to 9."},
      {"n", "1", "1.2.3", "\xFF", 6, "Address: Invalid value."},
      {"n", "1", "\xFF", "", 6, "Limit: Invalid value."},  // an empty text is a given value
  };
  // Parameters are checked in order and the first bad one ends the call, its name put before the
  // message. In the last row the absent Address is skipped and the check goes on to Limit.
  for (const auto& r : refused) {
    params(r.a, r.b, r.c, r.d);
    g_params[0] = "untouched";
    EXPECT_EQ(VEXO_do_action(g->tag, act->tag, slots, nullptr), 1u) << r.message;
    u32 code = 0;
    EXPECT_EQ(last_message(&code), r.message);
    EXPECT_EQ(code, r.code);
    EXPECT_EQ(g_params[0], "untouched");
  }
}

TEST_F(Values, ActionRunsOnAPrivateCopy) {
  // "0x9" passes as Count because hexadecimal is accepted and 9 is the top of its range. "1::" is
  // there to be expanded, which must not show in the caller's slots.
  params("n", "0x9", "1::", "\xFF");
  strcpy(slots[5], "past the count");
  char before[6][256];
  memcpy(before, slots, sizeof slots);
  u32 new_tags[VEXO_MAX_NEW_TAGS];
  // A non-zero first entry shows that the call itself clears the list before the action can add
  // tags.
  new_tags[0] = 123;
  g_result = 9;
  EXPECT_EQ(VEXO_do_action(g->tag, act->tag, slots, new_tags), 9u);
  EXPECT_EQ(g_params[2], "0001:0000:0000:0000:0000:0000:0000:0000");
  EXPECT_EQ(g_params[3], "");  // an absent optional parameter arrives empty
  EXPECT_EQ(g_params[5], "");  // slots past the action's count are not read
  EXPECT_EQ(memcmp(before, slots, sizeof slots), 0);
  EXPECT_EQ(new_tags[0], 0u);
  EXPECT_EQ(g_tags_during, new_tags);
  EXPECT_EQ(vexo_internal_new_tags, nullptr);
  g_result = 0;
  EXPECT_EQ(VEXO_do_action(g->tag, act->tag, slots, nullptr), 0u);
  EXPECT_EQ(g_tags_during, nullptr);

  // A caller that passes exactly the action's four slots.
  auto own = std::make_unique<char[]>(4 * VEXO_VALUE_LEN);
  // The heap block ends after slot 3, so a library that copied all six slots would read past it.
  memcpy(own.get(), slots, 4 * VEXO_VALUE_LEN);
  EXPECT_EQ(VEXO_do_action(g->tag, act->tag, reinterpret_cast<char(*)[256]>(own.get()), nullptr), 0u);
  EXPECT_EQ(g_params[0], "n");
}

TEST_F(Values, ActionChecks) {
  params("n", "1");
  memset(slots[0], 'x', 256);  // no NUL
  EXPECT_EQ(VEXO_do_action(g->tag, act->tag, slots, nullptr), 1u);
  EXPECT_EQ(last_message(), "Name: Number of characters should be from 1 to 32.");
  params("n", "1");
  EXPECT_EQ(VEXO_do_action(g->tag, unbound->tag, slots, nullptr), 1u);
  EXPECT_EQ(last_code(), 0u);  // not implemented: no status
  EXPECT_EQ(VEXO_do_action(g->tag, name->tag, slots, nullptr), 1u);
  EXPECT_EQ(VEXO_do_action(name->tag, act->tag, slots, nullptr), 1u);
  EXPECT_EQ(VEXO_do_action(g->tag, act->tag, nullptr, nullptr), 1u);
  EXPECT_EQ(VEXO_do_action(999, act->tag, slots, nullptr), 1u);
  hm_node* to_act = create_link(&ROOT, "ToAct", act, nullptr, nullptr, nullptr);
  hm_node* to_other = create_link(&ROOT, "ToOther", other, nullptr, nullptr, nullptr);
  // Both links are followed. Act belongs to G, yet it runs on Other, because actions have no
  // parent check like the one for properties.
  EXPECT_EQ(VEXO_do_action(to_other->tag, to_act->tag, slots, nullptr), 0u);  // any action on any group
  hm_node* to_name = create_link(&ROOT, "ToName", name, nullptr, nullptr, nullptr);
  EXPECT_EQ(VEXO_do_action(g->tag, to_name->tag, slots, nullptr), 1u);
  EXPECT_EQ(vexo_internal_new_tags, nullptr);
}

// Which calls write entering and leaving lines: a read or write through a
// property link is the whole call made again for its target.
TEST_F(Values, EnteringAndLeavingLines) {
  vexo_debug_level = 6;
  // Reading starts at the present end of the log, so lines written while the fixture was set up do
  // not count.
  size_t seen = root_.read("/tmp/vexo2d.log").size();
  // Returns the lines added since the last call, each without the prefix that ends in a comma and
  // three blanks, and moves the mark on. It expects each log line to hold that separator and to
  // end in a newline.
  auto lines_since = [&] {
    const std::string log = root_.read("/tmp/vexo2d.log");
    std::vector<std::string> lines;
    for (size_t at = seen; at < log.size();) {
      const size_t end = log.find('\n', at);
      const std::string line = log.substr(at, end - at);
      lines.push_back(line.substr(line.find(",   ") + 4));
      at = end + 1;
    }
    seen = log.size();
    return lines;
  };
  using Lines = std::vector<std::string>;
  char buffer[256];
  hm_node* to_name = create_link(g, "ToName", name, nullptr, nullptr, nullptr);
  hm_node* to_bare = create_link(g, "ToBare", bare, nullptr, nullptr, nullptr);
  EXPECT_EQ(VEXO_get_property_val(g->tag, to_name->tag, buffer, 256), 0u);
  // Two entering lines, one for the link and one for its target, and no leaving line: a read that
  // succeeds does not write one.
  EXPECT_EQ(lines_since(), (Lines{"--- entering VEXO_get_property_val ---", "--- entering VEXO_get_property_val ---"}));
  EXPECT_EQ(set(name, "abc"), 0u);
  EXPECT_EQ(lines_since(), Lines{"--- entering VEXO_set_property_val ---"});
  EXPECT_EQ(set(to_bare, "abc"), 3u);
  // The leaving line comes from the inner call, which ends with 3 because Bare has no handler. The
  // outer call adds none.
  EXPECT_EQ(lines_since(), (Lines{"--- entering VEXO_set_property_val ---", "--- entering VEXO_set_property_val ---",
                                  "--- leaving VEXO_set_property_val ---"}));
  params("n", "1");
  EXPECT_EQ(VEXO_do_action(g->tag, act->tag, slots, nullptr), 0u);
  EXPECT_EQ(lines_since(), (Lines{"--- entering VEXO_do_action ---", "--- leaving VEXO_do_action ---"}));
  EXPECT_EQ(VEXO_do_action(g->tag, unbound->tag, slots, nullptr), 1u);
  EXPECT_EQ(lines_since(), (Lines{"--- entering VEXO_do_action ---", "ERROR:Not Implimented"}));
  u32 count = 0, tags[16];
  EXPECT_EQ(VEXO_get_child_tags(g->tag, tags, &count, CHILD_PROPERTIES), 0u);
  EXPECT_EQ(VEXO_refresh_group(g->tag), 0u);
  EXPECT_EQ(lines_since(), Lines{});
  // The level is a global of the library, so it is put back to 0 once the checks are done.
  vexo_debug_level = 0;
}

TEST_F(Values, RefreshReportsNothing) {
  g->u.group->refresh = counting_refresh;
  g_refreshes = 0;
  // A property, an unknown tag and a group without a refresh handler all give 0, so the result
  // cannot tell a caller whether anything ran.
  EXPECT_EQ(VEXO_refresh_group(name->tag), 0u);
  EXPECT_EQ(VEXO_refresh_group(999), 0u);
  EXPECT_EQ(VEXO_refresh_group(other->tag), 0u);
  hm_node* to_g = create_link(&ROOT, "ToG", g, nullptr, nullptr, nullptr);
  EXPECT_EQ(VEXO_refresh_group(to_g->tag), 0u);  // a link is not followed
  EXPECT_EQ(g_refreshes, 0);
  EXPECT_EQ(VEXO_refresh_group(g->tag), 0u);
  EXPECT_EQ(g_refreshes, 1);
  EXPECT_EQ(last_code(), 77u);  // the handler's status stays
}

}  // namespace
}  // namespace vexo::test
