#include "expand_pipeline.h"

#include <cstring>
#include <system_error>

#include "helper_thread.h"

namespace fastcodec {

namespace {

constexpr uint16_t SHORT = STRING_SLACK;  // a string copied as this many bytes
constexpr uint64_t RING_MASK = RING_BYTES - 1;
static_assert((RING_BYTES & RING_MASK) == 0, "the ring's place is its count's low bits");

// A helper starts a block published a few microseconds before, unless it
// is late: the caller, with nothing else to do, waits that long before it
// takes the block, decoding it itself rather than waiting on.
constexpr auto TAKE_AFTER = std::chrono::microseconds(20);

}  // namespace

template <class Ready>
void Wakeup::wait(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + SPIN;
  for (uint32_t spins = 0;; ++spins) {
    if (ready()) return;
    if (spins % 64 == 63 && std::chrono::steady_clock::now() >= until) break;
    relax();
  }
  for (;;) {
    sleeping_.store(true, std::memory_order_seq_cst);
    const uint32_t events = events_.load(std::memory_order_seq_cst);
    if (ready()) break;
    events_.wait(events, std::memory_order_seq_cst);
  }
  sleeping_.store(false, std::memory_order_relaxed);
}

namespace {

unsigned default_helpers() {
  const unsigned processors = usable_processors();
  return processors < 2 ? 0 : processors - 1 < EXPAND_HELPERS ? processors - 1 : EXPAND_HELPERS;
}

}  // namespace

bool ExpandPipeline::start(const ExpandWork& work) {
  if (started_) return helpers_ != 0;
  started_ = true;
  const unsigned wanted = threads_ == 0                   ? default_helpers()
                          : threads_ - 1 < EXPAND_HELPERS ? threads_ - 1
                                                          : EXPAND_HELPERS;
  while (helpers_ < wanted && lanes_[helpers_].start(work)) ++helpers_;
  return helpers_ != 0;
}

void ExpandPipeline::abandon() {
  for (size_t helper = 0; helper < helpers_; ++helper) lanes_[helper].abandon();
}

bool ExpandLane::start(const ExpandWork& work) {
  work_ = &work;
  memory_ = std::make_unique_for_overwrite<PipelineMemory>();  // touched as it is used
  const SignalsBlocked blocked;                                // the helper starts with this mask
  try {
    helper_ = std::thread(&ExpandLane::help, this);
    keep_off_callers_processor(helper_);
  } catch (const std::system_error&) {
    memory_.reset();  // no thread to be had
  }
  return helper_.joinable();
}

ExpandLane::~ExpandLane() {
  if (!helper_.joinable()) return;
  quit_.store(true, std::memory_order_seq_cst);
  to_helper_.wake();
  helper_.join();
}

void ExpandLane::publish() {
  published_.store(published_.load(std::memory_order_relaxed) + 1, std::memory_order_seq_cst);
  to_helper_.wake();
}

void ExpandLane::consume(uint64_t bytes) {
  consumed_ += bytes;
  consumed_atomic_.store(consumed_, std::memory_order_seq_cst);
  to_helper_.wake();
}

void ExpandLane::wait_for_helper(uint64_t produced, uint32_t decoded) {
  to_caller_.wait([&] {
    return produced_.load(std::memory_order_seq_cst) != produced ||
           decoded_.load(std::memory_order_seq_cst) != decoded;
  });
}

bool ExpandLane::wait_or_take(uint64_t produced, uint32_t decoded, uint32_t index) {
  const auto until = std::chrono::steady_clock::now() + TAKE_AFTER;
  for (uint32_t spins = 0;; ++spins) {
    if (produced_.load(std::memory_order_seq_cst) != produced ||
        decoded_.load(std::memory_order_seq_cst) != decoded)
      return true;
    if (spins % 64 == 63 && std::chrono::steady_clock::now() >= until) break;
    relax();
  }
  if (claim(index)) return false;
  wait_for_helper(produced, decoded);
  return true;
}

void ExpandLane::abandon() {
  abandon_.store(true, std::memory_order_seq_cst);
  to_helper_.wake();
  const uint32_t published = published_.load(std::memory_order_relaxed);
  to_caller_.wait([&] { return decoded_.load(std::memory_order_seq_cst) == published; });
  consumed_ = produced_.load(std::memory_order_acquire);
  consumed_atomic_.store(consumed_, std::memory_order_seq_cst);
  abandon_.store(false, std::memory_order_seq_cst);
}

bool ExpandLane::room_for_batch() const {
  return consumed_atomic_.load(std::memory_order_seq_cst) + RING_BYTES -
             produced_.load(std::memory_order_relaxed) >=
         BATCH_ROOM;
}

// Decodes the blocks in order as they are published; a block the caller
// has taken, or published while the blocks are abandoned, is left as it
// is.
void ExpandLane::help() {
  uint32_t next = decoded_.load(std::memory_order_relaxed);
  for (;;) {
    to_helper_.wait([&] {
      return published_.load(std::memory_order_seq_cst) != next ||
             quit_.load(std::memory_order_seq_cst);
    });
    if (quit_.load(std::memory_order_seq_cst)) return;
    CodeBlock& block = memory_->blocks[next % BLOCK_SLOTS];
    if (claim(next) && !abandon_.load(std::memory_order_seq_cst)) decode(block);
    block.output_end = produced_.load(std::memory_order_relaxed);
    decoded_.store(++next, std::memory_order_seq_cst);
    to_caller_.wake();
  }
}

// The block's strings into the ring, a batch at a time as the ring has
// room. Pairs of short strings are copied as SHORT bytes each, as many as
// surely fit the batch counted once; a pair with a longer string is
// copied exactly.
void ExpandLane::decode(const CodeBlock& block) {
  const uint8_t* const bytes = work_->bytes;
  const uint32_t* const spans = work_->spans;
  uint8_t* const ring = memory_->ring;
  const uint8_t* in = block.bytes;
  size_t pairs = block.pairs;
  uint64_t head = produced_.load(std::memory_order_relaxed);
  while (pairs != 0) {
    if (!room_for_batch()) {
      to_helper_.wait([&] {
        return room_for_batch() || abandon_.load(std::memory_order_seq_cst) ||
               quit_.load(std::memory_order_seq_cst);
      });
    }
    if (abandon_.load(std::memory_order_relaxed) || quit_.load(std::memory_order_relaxed)) return;
    const uint64_t room = consumed_atomic_.load(std::memory_order_acquire) + RING_BYTES - head;
    uint8_t* const start = memory_->stage;
    uint8_t* const end = start + (room < BATCH_BYTES ? room : BATCH_BYTES);
    uint8_t* out = start;
    while (pairs != 0) {
      const size_t fit = static_cast<size_t>(end - out) / (2 * SHORT);
      const size_t counted = fit < pairs ? fit : pairs;
      // A block keeps a byte behind its pairs.
      const size_t done = copy_short_pairs(in, out, counted, *work_);
      pairs -= done;
      if (done == counted && counted != 0) continue;
      if (pairs == 0) break;
      // A pair with a long string, or a batch near its end: copied exactly.
      const uint32_t first = spans[pair_first_code(in)];
      const uint32_t second = spans[pair_second_code(in)];
      const uint32_t first_length = first & SPAN_LENGTH;
      const uint32_t second_length = second & SPAN_LENGTH;
      if (static_cast<size_t>(end - out) < first_length + second_length) break;
      in += 3;
      --pairs;
      std::memcpy(out, bytes + (first >> 12), first_length);
      out += first_length;
      std::memcpy(out, bytes + (second >> 12), second_length);
      out += second_length;
    }
    const uint64_t at = head & RING_MASK;
    const size_t written = static_cast<size_t>(out - start);
    const size_t part = written < RING_BYTES - at ? written : RING_BYTES - at;
    std::memcpy(ring + at, start, part);
    std::memcpy(ring, start + part, written - part);
    head += written;
    produced_.store(head, std::memory_order_seq_cst);
    to_caller_.wake();
  }
}

}  // namespace fastcodec
