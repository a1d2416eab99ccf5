// Expansion on several threads once the table is full and every one of its
// strings is cached: each code is then a copy of a cached string, a pure
// function of the code. The caller copies the input buffer's whole code
// pairs into blocks, dealt out to the helpers in turn, reads the next
// buffer-full and writes the output while each helper copies its blocks'
// strings into a ring of bytes of its own, in order; the caller moves them
// from the rings into the output buffer. A helper reads only its blocks,
// the spans and the cache, and writes only its ring: never the emulated
// PC, the channels or the codec's state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "fast_codec.h"
#include "work.h"

namespace fastcodec {

// The ring holds RING_BYTES of strings decoded and not yet moved out. The
// helper decodes a batch of up to BATCH_BYTES into a stage of its own,
// then copies it into the ring: the caller has read the ring's lines, and
// the many small stores of the strings would each wait for a line to come
// back; the copy's few wide ones overlap those waits.
constexpr uint32_t RING_BYTES = 1u << 16;
constexpr uint32_t BATCH_BYTES = 16384;
// The room a batch needs at least: a pair of the longest strings.
constexpr uint32_t BATCH_ROOM = 2 * SPAN_LENGTH + 2 * STRING_SLACK;
static_assert(BATCH_ROOM <= BATCH_BYTES && BATCH_BYTES <= RING_BYTES, "a batch fits the ring");
// A block holds a buffer-full or more, and the one or two bytes of a pair
// the buffer-full before left.
constexpr uint32_t BLOCK_BYTES = 65536 + 4;
constexpr uint32_t BLOCK_SLOTS = 2;

struct CodeBlock {
  uint8_t bytes[BLOCK_BYTES];  // whole code pairs, three bytes each
  uint32_t pairs;
  uint64_t output_end;  // where its strings end in the ring's count, once decoded
};

struct PipelineMemory {
  uint8_t ring[RING_BYTES];
  uint8_t stage[BATCH_BYTES + STRING_SLACK];
  CodeBlock blocks[BLOCK_SLOTS];
};

// A side's wake-up: the other side sleeps on it once its spin is over.
class Wakeup {
 public:
  // Spins, then sleeps, until ready() holds.
  template <class Ready>
  void wait(Ready ready);
  // Wakes the other side when it sleeps; after the store that may make it
  // ready.
  void wake() {
    if (sleeping_.load(std::memory_order_seq_cst)) {
      events_.fetch_add(1, std::memory_order_seq_cst);
      events_.notify_one();
    }
  }

 private:
  std::atomic<uint32_t> events_{0};
  std::atomic<bool> sleeping_{false};
};

// A helper's side: the blocks given to it, in order, and the ring it
// decodes them into.
class ExpandLane {
 public:
  // Starts the helper; false when no thread is to be had.
  bool start(const ExpandWork& work);
  ~ExpandLane();

  // The caller's side. The lane's blocks are published in order, the next
  // one in slot published() % BLOCK_SLOTS, which the caller may fill only
  // while fewer than BLOCK_SLOTS blocks are published and not yet moved out.
  CodeBlock& block(uint32_t index) { return memory_->blocks[index % BLOCK_SLOTS]; }
  uint32_t published() const { return published_.load(std::memory_order_relaxed); }
  void publish();
  uint32_t decoded() const { return decoded_.load(std::memory_order_acquire); }
  // Bytes the helper has put in the ring, and the caller moved out, since
  // the helper started.
  uint64_t produced() const { return produced_.load(std::memory_order_acquire); }
  uint64_t consumed() const { return consumed_; }
  const uint8_t* ring() const { return memory_->ring; }
  void consume(uint64_t bytes);
  // Until the helper has put more bytes or decoded another block than
  // these.
  void wait_for_helper(uint64_t produced, uint32_t decoded);
  // The same, unless the helper has not started block index after a
  // short while (it is late, or has no processor): the caller then takes
  // the block to decode itself, and false says so.
  bool wait_or_take(uint64_t produced, uint32_t decoded, uint32_t index);
  // Ends the blocks published early: once the helper has left them, the
  // ring is emptied.
  void abandon();

 private:
  void help();
  // Whoever claims a block decodes it, the helper or the caller; each of
  // the lane's blocks is claimed once, in order.
  bool claim(uint32_t index) {
    return claimed_.compare_exchange_strong(index, index + 1, std::memory_order_acq_rel);
  }
  void decode(const CodeBlock& block);
  bool room_for_batch() const;

  const ExpandWork* work_ = nullptr;
  std::unique_ptr<PipelineMemory> memory_;
  std::thread helper_;
  // The caller's stores and the helper's each on lines of their own.
  alignas(64) std::atomic<uint32_t> published_{0};
  std::atomic<uint64_t> consumed_atomic_{0};
  std::atomic<bool> abandon_{false};  // the helper leaves what is published
  std::atomic<bool> quit_{false};
  uint64_t consumed_ = 0;  // the caller's own copy
  alignas(64) std::atomic<uint32_t> decoded_{0};
  std::atomic<uint64_t> produced_{0};
  alignas(64) std::atomic<uint32_t> claimed_{0};
  alignas(64) Wakeup to_helper_;
  alignas(64) Wakeup to_caller_;
};

// At most this many helpers decode, each a block in turn. On random bytes
// one helper's decoding takes longer than the caller's reads and writes,
// two about as long (a late one then holds the caller up), three less.
constexpr unsigned EXPAND_HELPERS = 3;

// The helpers of a process's expansions, started at the first long
// stream. Blocks are numbered across streams and dealt out in turn.
class ExpandPipeline {
 public:
  // threads: how many threads expand, the caller included (1: no helper);
  // 0 for one fewer than the processors the process may run on, at most
  // EXPAND_HELPERS helpers.
  // long_stream: as FastCodec's long_expansion.
  explicit ExpandPipeline(unsigned threads = 0, uint32_t long_stream = LONG_EXPANSION)
      : threads_(threads), long_stream_(long_stream) {}
  uint32_t long_stream() const { return long_stream_; }

  // Starts the helpers at the first call (none with one thread, or when no
  // thread is to be had); whether there is one.
  bool start(const ExpandWork& work);
  size_t helpers() const { return helpers_; }

  // The blocks published so far.
  uint32_t blocks() const { return blocks_; }
  ExpandLane& lane(uint32_t block) { return lanes_[block % helpers_]; }
  CodeBlock& block(uint32_t block) { return lane(block).block(block / helpers_); }
  void publish() { lane(blocks_++).publish(); }
  void abandon();

 private:
  unsigned threads_;
  uint32_t long_stream_;
  bool started_ = false;
  size_t helpers_ = 0;
  uint32_t blocks_ = 0;
  ExpandLane lanes_[EXPAND_HELPERS];
};

}  // namespace fastcodec
