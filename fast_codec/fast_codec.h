// The codec's speed on a host: whole-stream loops for lzw_expand and
// lzw_pack that give the plain loops' very bytes, table and state, working
// on the emulated PC's memory directly.
#pragma once

#include <cstdint>
#include <memory>

namespace fastcodec {

struct PackWork;
struct ExpandWork;
class LaneWorkers;
class ExpandPipeline;

// Puts the fast loops in place for its lifetime (codec/lzw.h's
// lzw_stream_loops) and owns all the memory they use, each loop's from its
// first stream on. A program creates one, once; there is never more than
// one at a time.
// An expansion goes on several threads from a full table once at least
// this much of the stream is still to be read. Starting the helpers, their
// memory and the first and last blocks, which no one overlaps, cost a
// 1.44 MB file's unpack (0.9 MB of stream) more than they save: 3.0 ->
// 3.8 ms. A small file's process never starts a thread.
constexpr uint32_t LONG_EXPANSION = 2u << 20;

class FastCodec {
 public:
  // threads: how many parse a packed stream's lanes (0: two when the
  // process may run on two processors or more, else one), and how many
  // expand a long stream (1: the caller alone; 0: up to one for each
  // processor, at most four); long_expansion: as LONG_EXPANSION.
  explicit FastCodec(unsigned threads = 0, uint32_t long_expansion = LONG_EXPANSION);
  ~FastCodec();
  FastCodec(const FastCodec&) = delete;
  FastCodec& operator=(const FastCodec&) = delete;

  PackWork& pack_work();
  LaneWorkers& lane_workers() { return *workers_; }
  ExpandWork& expand_work();
  ExpandPipeline& expand_pipeline() { return *pipeline_; }

 private:
  std::unique_ptr<LaneWorkers> workers_;
  std::unique_ptr<PackWork> pack_;
  std::unique_ptr<ExpandWork> expand_;
  std::unique_ptr<ExpandPipeline> pipeline_;  // its helper stops before the work goes
};

}  // namespace fastcodec
