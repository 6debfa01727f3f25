// The largest host for the benchmarks, and what they count and copy of it:
// a driver that counts (and can time) the library's requests, and the
// library's tree read out as plain rows.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_root.h"
#include "engine/hm.h"
#include "host/driver.h"

namespace vexo::bench {

// Counts what the library asks of the drivers, passing everything on; with
// `timed`, also the time the simulated drivers and firmware take.
class CountingDriver final : public vexo::host::Driver {
 public:
  explicit CountingDriver(vexo::host::Driver& inner, bool timed = false) : inner_(inner), timed_(timed) {}
  int open(const char* path, int flags) override {
    ++opens;
    const double start = now();
    const int r = inner_.open(path, flags);
    driver_seconds += now() - start;
    return r;
  }
  int fcntl(int fd, int command, int argument) override { return inner_.fcntl(fd, command, argument); }
  int ioctl(int fd, unsigned long request, void* argument) override {
    ++requests;
    const double start = now();
    const int r = inner_.ioctl(fd, request, argument);
    driver_seconds += now() - start;
    return r;
  }
  int close(int fd) override { return inner_.close(fd); }
  long opens = 0;
  long requests = 0;
  double driver_seconds = 0;

 private:
  // The simulator never waits: its time on the monotonic clock (a cheap
  // read, unlike the thread's CPU clock on this kind of host) is its CPU.
  double now() const {
    if (!timed_) return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  vexo::host::Driver& inner_;
  bool timed_;
};

// The largest host. The simulator's journal (a test's record of every
// request) keeps no payload bytes here: the firmware it stands for keeps none.
class Largest : public vexo::bench::BenchRoot {
 public:
  Largest() : BenchRoot("largest") { sim().keep_payloads(false); }
};

// One node of the library's tree as plain data: its parent's row and texts.
struct Row {
  int parent;
  std::string name, description, value;
};

inline void snapshot(const hm_node* n, int parent, std::vector<Row>& rows) {
  const int self = static_cast<int>(rows.size());
  Row row{parent, n->name ? n->name : "", n->description ? n->description : "", ""};
  if (n->kind == NODE_PROPERTY && n->u.prop) row.value = n->u.prop->val;
  rows.push_back(std::move(row));
  if (n->kind != NODE_GROUP || !n->u.group) return;
  for (const hm_node* c = n->u.group->first_child; c != n; c = c->next) snapshot(c, self, rows);
}

// The largest host's tree, read once.
inline const std::vector<Row>& largest_rows() {
  static const std::vector<Row> rows = [] {
    Largest host;
    if (VEXO_init() != 0) abort();
    std::vector<Row> r;
    snapshot(&ROOT, -1, r);
    VEXO_exit();
    return r;
  }();
  return rows;
}

}  // namespace vexo::bench
