// Velkor controllers: the firmware object file written into "/prg", and
// objects read into host files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backend/adapter/addressing.h"
#include "backend/maintenance/velkor_objects.h"
#include "transport/device_nodes.h"
#include "update_fixture.h"

namespace vexo::test {
namespace {

// Reads a 32-bit word from any byte offset of a payload, in host byte order; memcpy is used
// because the offset need not be aligned. Nothing checks the length here, so the payload must hold
// at least at + 4 bytes. In an object write the word at 0 is the length with the end bit, the word
// at 4 is the offset in the object, and the object's name starts at 8.
u32 word(const sim::JournalEntry& e, size_t at) {
  u32 v;
  std::memcpy(&v, e.payload.data() + at, 4);
  return v;
}

// Upgrades go through the library's action by way of upgrade(), while object reads call the
// backend directly with target(). Both end in the same simulated firmware, whose objects map a
// test fills before a read or compares after a write.
class VelkorTest : public UpdateTest {
 protected:
  void SetUp() override { start("velkor"); }
  // The entries belong to the simulator's journal and are not copied, so take the list after the
  // upgrade and take it anew once the journal was cleared.
  std::vector<const sim::JournalEntry*> object_writes() const {
    std::vector<const sim::JournalEntry*> w;
    for (const auto* e : sim->commands())
      if (e->subsystem() == 1 && e->opcode() == 172) w.push_back(e);
    return w;
  }
  // EXPECT_TRUE and not ASSERT_TRUE, because gtest's fatal assertions can't be used in a function
  // that returns a value. The controller's node serves as both node arguments.
  maintenance::FlashTarget target() {
    hm_node* c = node("Stoneweaver0");
    maintenance::FlashTarget t;
    EXPECT_TRUE(maintenance::target_of(c, c, &t));
    return t;
  }
};

// The sizes sit on the chunk limit of 32768 bytes. A file of exactly that size is one chunk and
// carries the end bit at once; one byte more gives a full chunk without the bit, then a chunk of
// length 1 at offset 32768 with it.
TEST_F(VelkorTest, ObjectFileGoesInChunksWithTheEndBitOnTheLast) {
  struct Case {
    u32 size;
    std::vector<std::pair<u32, u32>> chunks;  // length word, offset
  } cases[] = {
      {32768, {{32768 | kObjectEndBit, 0}}},
      {32769, {{32768, 0}, {1 | kObjectEndBit, 32768}}},
      {184, {{184 | kObjectEndBit, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::vector<u8> file = sim::object_file(c.size, "4.9.1.0");
    sim->clear_journal();
    EXPECT_EQ(upgrade(put("fw.obj", file)), 0u) << status().second;
    const auto writes = object_writes();
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(writes.size(), c.chunks.size());
    for (size_t i = 0; i < writes.size(); ++i) {
      EXPECT_EQ(writes[i]->version(), 1u);
      EXPECT_EQ(word(*writes[i], 0), c.chunks[i].first);
      EXPECT_EQ(word(*writes[i], 4), c.chunks[i].second);
      EXPECT_STREQ(reinterpret_cast<const char*>(writes[i]->payload.data() + 8), "/prg");
    }
    EXPECT_EQ(flash().objects["/prg"], file);
  }
  EXPECT_EQ(get("Stoneweaver0/FirmwareVersionOnFlash"), "4.9.1.0");
}

TEST_F(VelkorTest, ResetNoticeOnlyWhenTheFirmwareAsksForIt) {
  const std::string path = put("fw.obj", sim::object_file(5000, "4.9.1.0"));
  // The action returns 0 in both runs, so only the status tells the caller about the reset. The
  // second run also shows that the 55 of the first doesn't linger.
  flash().change_status = 1;
  EXPECT_EQ(upgrade(path), 0u);
  EXPECT_EQ(status().first, 55u);
  flash().change_status = 0;
  EXPECT_EQ(upgrade(path), 0u);
  EXPECT_EQ(status().first, 0u);
}

TEST_F(VelkorTest, BytesNotTakenAreSentAgain) {
  // The offset must advance by what the firmware took, not by what was sent. Of the first 32768
  // bytes 20000 are taken, so the next write starts at 20000 with the remaining 30000, which fit
  // one chunk and get the end bit. Again 20000 are taken, leaving 10000 at offset 40000.
  flash().take_at_most = 20000;
  const std::vector<u8> file = sim::object_file(50000, "4.9.1.0");
  sim->clear_journal();
  EXPECT_EQ(upgrade(put("fw.obj", file)), 0u) << status().second;
  const auto writes = object_writes();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(word(*writes[0], 4), 0u);
  EXPECT_EQ(word(*writes[1], 4), 20000u);
  EXPECT_EQ(word(*writes[1], 0), 30000u | kObjectEndBit);
  // The last chunk was taken in part: the rest goes again, not a success.
  EXPECT_EQ(word(*writes[2], 4), 40000u);
  EXPECT_EQ(word(*writes[2], 0), 10000u | kObjectEndBit);
  EXPECT_EQ(flash().objects["/prg"], file);
}

TEST_F(VelkorTest, FirmwareCountsAreNotTakenOnTrust) {
  const std::string path = put("fw.obj", sim::object_file(40000, "4.9.1.0"));
  // More taken than sent.
  flash().take_extra = 1;
  EXPECT_EQ(upgrade(path), 1u);
  EXPECT_EQ(status(), std::make_pair(166u, std::string("Failed to upgrade the firmware.")));
  // Nothing taken.
  sim->on(1, 172, [](sim::Command& cmd) { std::memset(cmd.payload.data(), 0, 8); });
  // The handler just installed answers in place of the simulated firmware, so take_extra plays no
  // part from here on. A file of 40000 bytes would need two chunks; the single write counted below
  // shows that an answer of zero bytes taken ends the upgrade instead of repeating the same chunk
  // for ever.
  sim->clear_journal();
  EXPECT_EQ(upgrade(path), 1u);
  EXPECT_EQ(status().first, 166u);
  EXPECT_EQ(object_chunks(), 1u);
}

TEST_F(VelkorTest, RefusedFilesSendNothing) {
  struct Case {
    const char* name;
    std::string path;
    u32 status;
  } cases[] = {
      {"missing", root.dir() + "/none.obj", 39},
      {"bad header", "", 263},
  };
  std::vector<u8> bad = sim::object_file(1000, "4.9.1.0");
  // One changed header byte is enough for the file to be refused before any object write. The path
  // goes into the second row by index, so keep the order of the table.
  bad[11] = 0;
  cases[1].path = put("bad.obj", bad);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim->clear_journal();
    EXPECT_EQ(upgrade(c.path), 1u);
    EXPECT_EQ(status().first, c.status);
    EXPECT_EQ(object_chunks(), 0u);
  }
}

TEST_F(VelkorTest, ObjectIsAppendedToTheFileAndANewFileIsPrivate) {
  std::vector<u8> dump(70000);
  for (size_t i = 0; i < dump.size(); ++i) dump[i] = static_cast<u8>(i * 13);
  flash().objects["/dbg/dump.bin"] = dump;
  // Longer than the 70000-byte dump, so both a truncated file and one overwritten from its start
  // would differ from the expected text.
  const std::string older = std::string(100000, 'x');
  const std::string out = root.dir() + "/dump.bin";
  root.write("/dump.bin", older);
  ::chmod(out.c_str(), 0644);
  const std::string copy(dump.begin(), dump.end());
  ASSERT_EQ(maintenance::velkor_get_read_object(target(), out.c_str(), maintenance::AdapterObject::Dump), 0u);
  EXPECT_EQ(root.read("/dump.bin"), older + copy);
  // A second read adds a second copy; the file's mode is left alone.
  ASSERT_EQ(maintenance::velkor_get_read_object(target(), out.c_str(), maintenance::AdapterObject::Dump), 0u);
  EXPECT_EQ(root.read("/dump.bin"), older + copy + copy);
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  // The mode was set with chmod, so the umask has no influence on this value.
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  const std::string fresh = root.dir() + "/fresh.bin";
  ASSERT_EQ(maintenance::velkor_get_read_object(target(), fresh.c_str(), maintenance::AdapterObject::Dump), 0u);
  EXPECT_EQ(root.read("/fresh.bin"), copy);
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A refused request gives 65 and an answer without bytes gives 271. Request 0 asks for the size,
// so the chunks count from 1: with 70000 bytes, request 3 fetches the last 4464 after two full
// chunks have already arrived, and even then the file must keep its old content.
TEST_F(VelkorTest, AFailedReadLeavesTheFileAsItWas) {
  struct Case {
    const char* name;
    size_t object;     // bytes of "/dbg/dump.bin"
    int fail_at;       // the read request (0: the sizing one) that goes wrong; -1 none
    bool empty_answer;  // it answers no bytes instead of failing
    u32 status;
  } cases[] = {
      {"empty object", 0, -1, false, 271},
      {"sizing refused", 100, 0, false, 65},
      {"first chunk refused", 70000, 1, false, 65},
      {"third chunk refused", 70000, 3, false, 65},
      {"second chunk empty", 70000, 2, true, 271},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flash().objects["/dbg/dump.bin"] = std::vector<u8>(c.object, 5);
    int seen = 0;
    // The regular handler is kept so that the replacement can pass on the requests that are meant
    // to succeed.
    const sim::Handler read = sim::maintenance_command(1, 171);
    sim->on(1, 171, [&](sim::Command& cmd) {
      const int at = seen++;
      if (at != c.fail_at) return read(cmd);
      if (!c.empty_answer) {
        cmd.status = 2;
        return;
      }
      // The regular answer is made first and its count word zeroed afterwards; in the other order
      // the count would be filled in again.
      read(cmd);
      std::memset(cmd.payload.data(), 0, 4);
    });
    root.write("/kept.bin", "kept");
    const std::string out = root.dir() + "/kept.bin";
    EXPECT_EQ(maintenance::velkor_get_read_object(target(), out.c_str(), maintenance::AdapterObject::Dump), 1u);
    EXPECT_EQ(status().first, c.status);
    EXPECT_EQ(root.read("/kept.bin"), "kept");
    // The replacement holds references to locals of this pass, so it must not stay installed after
    // the pass ends.
    sim->on(1, 171, read);
  }
}

TEST_F(VelkorTest, ObjectReaderRefusesLinksAndEmptyObjects) {
  flash().objects["/dbg/dump.bin"] = std::vector<u8>(10, 1);
  root.write("/victim", "keep");
  const std::string link = root.dir() + "/link";
  ASSERT_EQ(::symlink((root.dir() + "/victim").c_str(), link.c_str()), 0);
  EXPECT_EQ(maintenance::velkor_get_read_object(target(), link.c_str(), maintenance::AdapterObject::Dump), 1u);
  EXPECT_EQ(root.read("/victim"), "keep");

  const std::string out = root.dir() + "/vpd.bin";
  // No such object was put into the simulated firmware, so it reads as empty. The Dump object does
  // exist, which is why its read needs a failing command below to be refused, with a different
  // status.
  EXPECT_EQ(maintenance::velkor_get_read_object(target(), out.c_str(), maintenance::AdapterObject::Vpd), 1u);
  EXPECT_EQ(status(), std::make_pair(271u, std::string("No data avaialable to read.")));
  sim->fail_command(1, 171, 2, 0);
  EXPECT_EQ(maintenance::velkor_get_read_object(target(), out.c_str(), maintenance::AdapterObject::Dump), 1u);
  EXPECT_EQ(status().first, 65u);
}

TEST_F(VelkorTest, ReadCountsAreHeldToWhatWasAsked) {
  std::vector<u8> dump(40000, 7);
  flash().objects["/dbg/dump.bin"] = dump;
  flash().read_extra = 1u << 20;  // claims far more than any answer holds
  const std::string out = root.dir() + "/dump.bin";
  sim->clear_journal();
  EXPECT_EQ(maintenance::velkor_get_read_object(target(), out.c_str(), maintenance::AdapterObject::Dump), 0u);
  const std::string got = root.read("/dump.bin");
  // Every answer counted as the whole request: never more than 32,768 bytes each.
  EXPECT_LE(got.size(), commands(1, 171) * 32768u);
  // Only the first chunk is compared: the second has 40000 - 32768 = 7232 real bytes, and what
  // follows them is not defined by the test. The size limit above is loose by one request, since
  // the sizing one is counted too.
  EXPECT_EQ(got.substr(0, 32768), std::string(32768, 7));
}

}  // namespace
}  // namespace vexo::test
