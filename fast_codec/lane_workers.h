// The threads that parse a round's groups of lanes: the caller and, where
// the process may use more than one processor, a helper started at the
// first long round. The caller claims groups from the round's start as its
// joins and writes reach them, the helpers from the end, so that the two
// share the round as their speeds allow; a helper that is late, or has no
// processor free, costs the caller only the claims: it parses the groups
// itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "work.h"

namespace fastcodec {

class LaneWorkers {
 public:
  // threads: how many parse, the caller included, at most GROUPS; 0 for
  // two when the process may run on two processors or more, else one.
  explicit LaneWorkers(unsigned threads = 0);
  ~LaneWorkers();
  LaneWorkers(const LaneWorkers&) = delete;
  LaneWorkers& operator=(const LaneWorkers&) = delete;

  // Hands out the round's groups (or, with no helper, parses them all).
  // The round stays as it is, and its lanes are not read past the groups
  // made ready, until the last is ready or the round abandoned.
  void begin(const Round& round);
  // Returns once the group is parsed: the caller parses it itself unless a
  // helper has claimed it. The groups are made ready in order.
  void ready(uint16_t group) {
    if ((done_.load(std::memory_order_acquire) >> group & 1) == 0) make_ready(group);
  }
  // Ends the round early: the groups no helper has claimed go unparsed,
  // and it returns once the helpers' are parsed.
  void abandon();

  // How many helpers run now (none until the first long round).
  size_t helpers() const { return helpers_.size(); }

 private:
  static constexpr uint32_t ALL_DONE = (1u << GROUPS) - 1;

  void start();
  void help(uint32_t seen);
  bool on_callers_processor() const;
  uint32_t wait_for_round(uint32_t seen, bool sleep);
  bool claim(uint32_t serial, bool from_end, uint32_t last);
  void make_ready(uint16_t group);
  void wait_for(uint32_t groups);

  unsigned threads_;
  bool started_ = false;
  std::vector<std::thread> helpers_;
  Round round_{};
  // The round's serial number, then the first and the end of the groups
  // not yet claimed.
  std::atomic<uint32_t> claim_{0};
  // A bit for each group parsed, and for each beyond the round's.
  std::atomic<uint32_t> done_{ALL_DONE};
  std::atomic<uint32_t> sleepers_{0};
  std::atomic<int> caller_cpu_{-1};  // the caller's processor at the round's start
  std::atomic<bool> stop_{false};
};

}  // namespace fastcodec
