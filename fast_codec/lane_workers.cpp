#include "lane_workers.h"

#include <sched.h>

#include <chrono>
#include <system_error>

#include "helper_thread.h"

namespace fastcodec {

namespace {

// The claim word: serial << 16 | first group unclaimed << 8 | end of them.
constexpr uint32_t SERIAL_SHIFT = 16;
constexpr uint32_t FIRST_SHIFT = 8;
constexpr uint32_t FIELD = 0xFF;
static_assert(GROUPS <= FIELD && GROUPS <= 32, "a group's number fits its field and bit");
// Rounds run on the caller alone until one of GROUPS groups of lanes of
// at least this length (16 KB in all) starts the helpers: a small file's
// process never starts a thread.
constexpr uint16_t HELPED_LANE = LANE / 2;

inline uint32_t serial_of(uint32_t claim) {
  return claim >> SERIAL_SHIFT;
}

}  // namespace

LaneWorkers::LaneWorkers(unsigned threads) : threads_(threads > GROUPS ? GROUPS : threads) {}

LaneWorkers::~LaneWorkers() {
  if (helpers_.empty()) return;
  stop_.store(true, std::memory_order_seq_cst);
  claim_.fetch_add(1u << SERIAL_SHIFT, std::memory_order_seq_cst);
  claim_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void LaneWorkers::start() {
  started_ = true;
  if (threads_ == 0) threads_ = usable_threads();
  const uint32_t seen = serial_of(claim_.load(std::memory_order_relaxed));
  const SignalsBlocked blocked;  // the helpers start with this mask
  try {
    while (helpers_.size() + 1 < threads_) {
      helpers_.emplace_back(&LaneWorkers::help, this, seen);
      keep_off_callers_processor(helpers_.back());
    }
  } catch (const std::system_error&) {
    // No thread to be had: the helpers started so far, if any, do.
  }
}

void LaneWorkers::begin(const Round& round) {
  if (!started_ && threads_ != 1 && round.groups == GROUPS && round.length >= HELPED_LANE) start();
  if (helpers_.empty()) {
    for (uint16_t group = 0; group < round.groups; ++group) parse_group(round, group);
    return;  // every group stays marked parsed
  }
  round_ = round;
  caller_cpu_.store(sched_getcpu(), std::memory_order_relaxed);
  done_.store(ALL_DONE & ~((1u << round.groups) - 1), std::memory_order_relaxed);
  const uint32_t serial = serial_of(claim_.load(std::memory_order_relaxed)) + 1;
  claim_.store(serial << SERIAL_SHIFT | round.groups, std::memory_order_seq_cst);
  if (sleepers_.load(std::memory_order_seq_cst) != 0) claim_.notify_all();
}

// Claims a group of round serial, the first unclaimed (if it is at most
// last) or the last, and parses it; false when there is none. The round's
// description is read only after a claim succeeds: until its group is
// parsed, the caller does not change it.
bool LaneWorkers::claim(uint32_t serial, bool from_end, uint32_t last) {
  uint32_t claim = claim_.load(std::memory_order_acquire);
  uint32_t group, next;
  do {
    const uint32_t first = claim >> FIRST_SHIFT & FIELD, end = claim & FIELD;
    if (serial_of(claim) != serial || first == end || (!from_end && first > last)) return false;
    group = from_end ? end - 1 : first;
    next = from_end ? claim - 1 : claim + (1u << FIRST_SHIFT);
  } while (!claim_.compare_exchange_weak(claim, next, std::memory_order_acq_rel,
                                         std::memory_order_acquire));
  parse_group(round_, static_cast<uint16_t>(group));
  done_.fetch_or(1u << group, std::memory_order_release);
  return true;
}

// The caller parses the groups up to this one that no helper has claimed,
// then waits for those a helper is parsing: a few microseconds unless the
// helper lost its processor.
void LaneWorkers::make_ready(uint16_t group) {
  const uint32_t serial = serial_of(claim_.load(std::memory_order_relaxed));
  while (claim(serial, false, group)) {
  }
  wait_for((2u << group) - 1);
}

void LaneWorkers::abandon() {
  if (helpers_.empty()) return;
  uint32_t claim = claim_.load(std::memory_order_relaxed);
  uint32_t first, end;
  do {
    first = claim >> FIRST_SHIFT & FIELD;
    end = claim & FIELD;
  } while (!claim_.compare_exchange_weak(
      claim, (claim & ~(FIELD << FIRST_SHIFT)) | end << FIRST_SHIFT, std::memory_order_relaxed));
  const uint32_t unclaimed = ((1u << end) - 1) & ~((1u << first) - 1);
  wait_for(ALL_DONE & ~unclaimed);
}

void LaneWorkers::wait_for(uint32_t groups) {
  for (uint32_t spins = 0; (done_.load(std::memory_order_acquire) & groups) != groups; ++spins) {
    if (spins < 4096) {
      relax();
    } else {
      std::this_thread::yield();
    }
  }
}

bool LaneWorkers::on_callers_processor() const {
  return sched_getcpu() == caller_cpu_.load(std::memory_order_relaxed);
}

// Gives the claim word once its serial is no longer seen (a new round, or
// the stop): spinning at first, unless told to sleep at once or found on
// the caller's processor, then asleep until the caller wakes it.
uint32_t LaneWorkers::wait_for_round(uint32_t seen, bool sleep) {
  const auto until = std::chrono::steady_clock::now() + SPIN;
  for (uint32_t spins = 0; !sleep; ++spins) {
    const uint32_t claim = claim_.load(std::memory_order_acquire);
    if (serial_of(claim) != seen) return claim;
    if (spins % 64 == 63 && (std::chrono::steady_clock::now() >= until || on_callers_processor()))
      break;
    relax();
  }
  sleepers_.fetch_add(1, std::memory_order_seq_cst);
  uint32_t claim;
  while (serial_of(claim = claim_.load(std::memory_order_seq_cst)) == seen)
    claim_.wait(claim, std::memory_order_seq_cst);
  sleepers_.fetch_sub(1, std::memory_order_relaxed);
  return claim;
}

// A helper that finds itself on the caller's processor would only take the
// caller's time: it leaves the round to the caller and sleeps until the
// next, which may wake it elsewhere.
void LaneWorkers::help(uint32_t seen) {
  bool sleep = false;
  for (;;) {
    seen = serial_of(wait_for_round(seen, sleep));
    if (stop_.load(std::memory_order_acquire)) return;
    sleep = on_callers_processor();
    if (sleep) continue;
    while (claim(seen, true, GROUPS)) {
    }
  }
}

}  // namespace fastcodec
