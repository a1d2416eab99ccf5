// The codec's speed on a host: whole-stream loops for lzw_expand and
// lzw_pack that give the plain loops' very bytes, table and state, working
// on the emulated PC's memory directly.
#pragma once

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
class FastCodec {
 public:
  // threads: how many parse a packed stream's lanes, and whether a long
  // expansion has a helper (1: none); 0: two when the process may run on
  // two processors or more, else one.
  explicit FastCodec(unsigned threads = 0);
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
