// The firmware event log: entries at start-up, descriptions from the format
// table or the entry's own text, the buffer's bound, refresh and clear.
#include <cstring>

#include "backend/maintenance/maintenance_fixture.h"

namespace vexo::test {
namespace {

// Feeds the simulated firmware's log with records made by two helpers and compares the
// EventLogEntryN groups the library builds from them. Tests that need their own start-up contents
// call load(), replace mfw().events and only then call VEXO_init(), because the groups are built
// there. The others call start() and go on through the refresh and clear actions. Both the tree
// and mfw().events are looked at, so a change that reached only one of them shows.
event_log_entry entry(u16 code, u16 severity, std::initializer_list<u32> args = {}, u32 sequence = 1) {
  event_log_entry e{};
  e.code = code;
  e.severity = severity;
  e.sequence = sequence;
  // The time stamp follows the sequence number, so the default sequence of 1 gives the 1001 that
  // the start-up test expects.
  e.time_stamp = 1000 + sequence;
  size_t i = 0;
  // The index is not checked, so the list must fit in e.args. Arguments left out stay zero.
  for (u32 a : args) e.args[i++] = a;
  return e;
}
event_log_entry text_entry(u16 code, const char* text, size_t length) {
  event_log_entry e = entry(code, 0);
  // No terminator is added. A shorter text ends at the zeros left by entry(), while one of 48
  // characters has none.
  std::memcpy(e.text, text, length);
  return e;
}

struct DescriptionCase {
  const char* name;
  event_log_entry entry;
  const char* severity;
  const char* description;
};

class EventLogTest : public MaintenanceTest {};

TEST_F(EventLogTest, EntriesAreLoadedAtStartUpWithTheirDescriptions) {
  // The table below keeps a pointer into this string, so it has to live as long as the table.
  const std::string own48(48, 'x');
  // Code 41 uses just the first of its five arguments, hence "Port :2". Severity 4 replaces the
  // description too, although code 41 has a format.
  const DescriptionCase cases[] = {
      {"format filled with the first argument", entry(41, 0, {2, 7, 8, 9, 10}), "Informational",
       "Ethernet link is up on Port :2"},
      {"hex arguments", entry(65, 1, {0xAB, 0x1234}), "Warning", "StoneSec: AH inbound [000000ab] | outbound [00001234]"},
      {"no conversions", entry(9, 3), "Fatal", "Configuration area in flash erased"},
      {"own text", text_entry(95, "Adapter text", 12), "Informational", "Adapter text"},
      {"own text is never a format", text_entry(200, "%s%n%x", 6), "Informational", "%s%n%x"},
      {"own text without NUL stops at the entry's end", text_entry(96, own48.c_str(), 48), "Informational",
       own48.c_str()},
      {"severity 4", entry(41, 4, {2}), "INVALID SEVERITY LEVEL!", "INVALID Description!!"},
  };
  load("sw3");
  mfw().events.clear();
  for (const auto& c : cases) mfw().events.push_back(c.entry);
  ASSERT_EQ(VEXO_init(), 0u);
  ASSERT_EQ(child_groups("Stoneweaver0/EventLog").size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string g = "Stoneweaver0/EventLog/EventLogEntry" + std::to_string(i);
    EXPECT_EQ(cached(g, "Severity"), cases[i].severity) << cases[i].name;
    EXPECT_EQ(cached(g, "Description"), cases[i].description) << cases[i].name;
    EXPECT_EQ(cached(g, "ErrorCode"), std::to_string(cases[i].entry.code)) << cases[i].name;
  }
  EXPECT_EQ(cached("Stoneweaver0/EventLog/EventLogEntry0", "SequenceNumber"), "1");
  EXPECT_EQ(cached("Stoneweaver0/EventLog/EventLogEntry0", "TimeStamp"), "1001");
}

TEST_F(EventLogTest, MoreEntriesThanTheBufferHoldsShowTheOnesThatArrived) {
  load("sw3");
  mfw().events.clear();
  for (u32 i = 0; i < 1100; ++i) mfw().events.push_back(entry(21, 0, {}, i));
  ASSERT_EQ(VEXO_init(), 0u);
  // The 1100 queued entries exceed the buffer, and 1023 groups are what remains.
  EXPECT_EQ(child_groups("Stoneweaver0/EventLog").size(), 1023u);
}

TEST_F(EventLogTest, RefreshRebuildsAndClearEmptiesTheLog) {
  start("sw3");
  EXPECT_EQ(cached("Stoneweaver0/EventLog/EventLogEntry1", "Description"), "Ethernet link is up on Port :0");
  mfw().events = {entry(0, 0), entry(16, 0)};
  ASSERT_EQ(act("Stoneweaver0/EventLog/RefreshEventLog"), 0u);
  // The start-up log had at least two entries, so a refresh that added to the old groups would
  // give four or more.
  EXPECT_EQ(child_groups("Stoneweaver0/EventLog").size(), 2u);
  ASSERT_EQ(act("Stoneweaver0/EventLog/ClearEventLog"), 0u);
  EXPECT_TRUE(child_groups("Stoneweaver0/EventLog").empty());
  EXPECT_TRUE(mfw().events.empty());
}

TEST_F(EventLogTest, AFailedClearIsStatus113) {
  start("sw3");
  mfw().clear_fails = true;
  EXPECT_NE(act("Stoneweaver0/EventLog/ClearEventLog"), 0u);
  EXPECT_EQ(status().first, 113u);
}

TEST_F(EventLogTest, VelkorKeepsNoEventLog) {
  start("velkor");
  EXPECT_EQ(act("Stoneweaver0/EventLog/RefreshEventLog"), 1u);
  EXPECT_EQ(status().first, 259u);
  // The refusal is decided without sending subsystem 2, opcode 63 to the firmware.
  EXPECT_EQ(commands(2, 63), 0u);
}

}  // namespace
}  // namespace vexo::test
